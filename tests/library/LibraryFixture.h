#pragma once
// A stand-in for the controller's services that records what the library asked of it:
// flashes, refits, reveals, opened files, the history and the settings; the text
// index is a real one.
#include "library/LibraryServices.h"
#include "library/TextSearch.h"
#include "platform/SqliteTextIndex.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

struct FakeLibrary {
    QTemporaryDir dir;
    QStringList events; // "refit", "front", "flash:<message>" in the order they came
    QStringList flashes;
    QStringList revealed;
    QStringList opened;
    QString lastSaveDirectory;
    bool lastSaveDirectoryStored = false;
    bool askWhereToSave = false;
    std::optional<QString> panelAnswer;
    std::vector<SavePanelRequest> panelRequests;
    StyleConfig style;
    std::optional<QString> lastSource;
    std::optional<QString> lastOutput;
    std::vector<HistoryItem> history;
    int historyWrites = 0;
    // The text index, a real database in the temporary folder.
    SqliteTextIndex index{dir.filePath(QStringLiteral("TextIndex.sqlite")), foldedForSearch};
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26));
    RecognizeFileText recognize;

    FakeLibrary() { lastSaveDirectory = dir.filePath(QStringLiteral("out")); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A PNG of one colour at `name` inside the temporary folder; its path.
    QString writeImage(const QString& name, int width, int height, const QColor& colour) const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        image.save(file, "PNG");
        return file;
    }

    QString writeBytes(const QString& name, const QByteArray& bytes) const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return file;
    }

    LibraryServices services() {
        LibraryServices s;
        s.flash = [this](const QString& message) {
            flashes << message;
            events << QStringLiteral("flash:") + message;
        };
        s.lastSaveDirectory = [this] { return lastSaveDirectory; };
        s.setLastSaveDirectory = [this](const QString& folder) {
            lastSaveDirectory = folder;
            lastSaveDirectoryStored = true;
        };
        s.askWhereToSave = [this] { return askWhereToSave; };
        s.savePanel = [this](const SavePanelRequest& request) {
            panelRequests.push_back(request);
            return panelAnswer;
        };
        s.frameToFront = [this] { events << QStringLiteral("front"); };
        s.refitFrame = [this] { events << QStringLiteral("refit"); };
        s.revealInFolder = [this](const QString& path) { revealed << path; };
        s.openFileInPreview = [this](const QString& path) { opened << path; };
        s.style = [this] { return style; };
        s.lastSourceURL = [this] { return lastSource; };
        s.setLastOutputURL = [this](const QString& path) { lastOutput = path; };
        s.captureHistory = [this] { return history; };
        s.setCaptureHistory = [this](const std::vector<HistoryItem>& items) {
            history = items;
            ++historyWrites;
        };
        s.recordHistory = [this](const QString& path) {
            std::erase_if(history, [&](const HistoryItem& item) { return item.path == path; });
            history.insert(history.begin(), HistoryItem{path, double(now.toSecsSinceEpoch())});
        };
        s.ocrTextIndex = &index;
        s.recognizeFileText = [this](const QString& path, QObject* context,
                                     std::function<void(const QString&)> done) {
            if (recognize) recognize(path, context, std::move(done));
        };
        s.now = [this] { return now; };
        return s;
    }
};
