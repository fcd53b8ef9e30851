#include "library/CaptureSearch.h"

#include "library/SearchWindow.h"
#include "library/TextSearch.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowPlacement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>

#include <memory>

RecognizeFileText recognizeFileTextOn(TextRecognitionPool& pool) {
    return [&pool](const QString& path, QObject* context, std::function<void(const QString&)> done) {
        pool.recognizeTextAsync(path, context,
                                [done = std::move(done)](const std::optional<RecognizedText>& recognized) {
                                    done(recognized ? recognized->joinedText() : QString());
                                });
    };
}

CaptureSearch::CaptureSearch(LibraryServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {}

CaptureSearch::~CaptureSearch() {
    delete ocrSearchWindow_.data();
}

void CaptureSearch::searchOCRLibrary() {
    if (!ocrSearchWindow_) {
        SearchWindow::Actions actions{[this] { refreshOCRResults(); }, [this] { rebuildOCRIndex(); },
                                      [this](int row) { openOCRResult(row); },
                                      [this](int row) { revealOCRResult(row); }};
        auto* window = new SearchWindow(std::move(actions));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        ocrSearchWindow_ = window;
        if (services_.installMenuKeys) services_.installMenuKeys(window);
    }
    keepWithinScreen(ocrSearchWindow_);
    ocrSearchWindow_->show();
    ocrSearchWindow_->raise();
    ocrSearchWindow_->activateWindow();
    refreshOCRResults();
}

void CaptureSearch::refreshOCRResults() {
    if (!ocrSearchWindow_) return;
    const QString query = searchQuery(ocrSearchWindow_->queryText());
    const SearchOutcome outcome = searchCaptures(query, *services_.ocrTextIndex, services_.captureHistory(),
                                                 [](const QString& path) { return QFileInfo::exists(path); });
    ocrSearchPaths_.clear();
    for (const SearchResult& result : outcome.results)
        ocrSearchPaths_ << result.path;
    ocrSearchWindow_->showResults(outcome, query);
}

void CaptureSearch::openOCRResult(int row) {
    if (!isResult(row)) return;
    services_.openFileInPreview(ocrSearchPaths_[row]);
}

void CaptureSearch::revealOCRResult(int row) {
    if (!isResult(row)) return;
    services_.revealInFolder(ocrSearchPaths_[row]);
}

void CaptureSearch::rebuildOCRIndex() {
    QStringList batch;
    for (const HistoryItem& record : services_.captureHistory()) {
        if (batch.size() == REBUILD_BATCH_LIMIT) break;
        if (!record.path.isEmpty() && QFileInfo::exists(record.path)) batch << record.path;
    }
    if (batch.isEmpty()) return services_.flash(QStringLiteral("No captures in history to index"));
    services_.flash(QStringLiteral("Indexing %1 captures…").arg(batch.size()));

    // The batch's own results, merged into the index once every file is done: entries
    // written meanwhile by other indexing stay.
    struct Rebuild {
        int remaining = 0;
        QMap<QString, QString> texts;
    };
    auto rebuild = std::make_shared<Rebuild>();
    rebuild->remaining = int(batch.size());
    for (const QString& path : batch) {
        services_.recognizeFileText(path, this, [this, rebuild, path](const QString& text) {
            if (!text.isEmpty()) rebuild->texts.insert(path, text);
            if (--rebuild->remaining > 0) return;
            services_.ocrTextIndex->addTexts(rebuild->texts);
            services_.flash(QStringLiteral("Indexed %1 captures").arg(rebuild->texts.size()));
            refreshOCRResults();
        });
    }
}
