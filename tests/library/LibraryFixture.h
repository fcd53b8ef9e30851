#pragma once
// The library's features on the feature context over fakes: the preview only records
// the files it was asked to open, the save panels also record the name they offered,
// style changes are logged among the frame window's events as "style", and no panel is
// asked for unless a test stores the setting that asks where to save.
#include "core/AppSettings.h"
#include "core/PreviewOpener.h"
#include "fakes/FeatureFixture.h"
#include "library/HistoryItem.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class FakePreviewOpener : public PreviewOpener {
  public:
    void openFileInPreview(const QString& path) override { opened << path; }
    QStringList opened;
};

// What a save panel was asked: its title, the folder it opened in and the name it offered.
struct SavePanelRequest {
    QString title;
    QString startFolder;
    QString name;
    bool isFolder = false;
};

class RecordingPanels : public FakePanels {
  public:
    RecordingPanels(PanelsScript& script, std::vector<SavePanelRequest>& requests)
        : FakePanels(script)
        , requests_(requests) {}

    std::optional<QString> chooseSaveFile(const QString& title, const QString& folder,
                                          const QString& name) override {
        requests_.push_back({title, folder, name, false});
        return FakePanels::chooseSaveFile(title, folder, name);
    }
    std::optional<QString> chooseNewFolder(const QString& title, const QString& folder,
                                           const QString& name) override {
        requests_.push_back({title, folder, name, true});
        return FakePanels::chooseNewFolder(title, folder, name);
    }

  private:
    std::vector<SavePanelRequest>& requests_;
};

class LibraryFixture : public FeatureFixture {
  protected:
    LibraryFixture() {
        platform.panels = std::make_unique<RecordingPanels>(panels, panelRequests);
        styleControl.log = &frame.events;
        setAskWhereToSave(false);
    }

    void setAskWhereToSave(bool ask) { settings.setBoolean(settingskeys::askWhereToSave, ask); }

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

    // Where outputs go while no save folder is stored.
    QString defaultFolder() const { return lastSaveDirectory(platform); }
    std::optional<QString> storedSaveFolder() const { return settings.text(settingskeys::lastSaveDirectory); }

    std::vector<CaptureRecord> storedHistory() const { return captureRecords.history(); }
    // Stores `records` as the history, each with a field the application never writes, so
    // that historyRewritten() tells whether the history was stored again since.
    void storeHistory(const std::vector<CaptureRecord>& records) {
        setCaptureHistory(settings, records);
        QJsonArray marked;
        for (const QJsonValue record : settings.json(HISTORY_KEY)->toArray()) {
            QJsonObject object = record.toObject();
            object.insert(MARK, true);
            marked.append(object);
        }
        settings.setJson(HISTORY_KEY, marked);
    }
    bool historyRewritten() const {
        const std::optional<QJsonValue> stored = settings.json(HISTORY_KEY);
        if (!stored) return false;
        for (const QJsonValue record : stored->toArray())
            if (!record.toObject().contains(MARK)) return true;
        return false;
    }

    QStringList revealed() const { return QStringList(desktop.revealed.begin(), desktop.revealed.end()); }

    FakePreviewOpener preview;
    std::vector<SavePanelRequest> panelRequests;
    // The moment the exports' names are stamped with.
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26));

  private:
    static inline const QString HISTORY_KEY = QStringLiteral("captureHistory");
    static inline const QString MARK = QStringLiteral("storedByTheTest");
};
