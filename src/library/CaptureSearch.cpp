#include "library/CaptureSearch.h"

#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/MenuKeys.h"
#include "core/PreviewOpener.h"
#include "library/HistoryItem.h"
#include "library/SearchWindow.h"
#include "library/TextSearch.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowPlacement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>

#include <memory>

CaptureSearch::CaptureSearch(FeatureContext& context, PreviewOpener& preview, QObject* parent)
    : QObject(parent)
    , context_(context)
    , preview_(preview) {}

CaptureSearch::~CaptureSearch() {
    delete ocrSearchWindow_.data();
}

void CaptureSearch::searchOCRLibrary() {
    if (!ocrSearchWindow_) {
        auto* window = new SearchWindow;
        connect(window, &SearchWindow::searchRequested, this, &CaptureSearch::refreshOCRResults);
        connect(window, &SearchWindow::rebuildRequested, this, &CaptureSearch::rebuildOCRIndex);
        connect(window, &SearchWindow::openRequested, this, &CaptureSearch::openOCRResult);
        connect(window, &SearchWindow::revealRequested, this, &CaptureSearch::revealOCRResult);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        ocrSearchWindow_ = window;
        context_.menuKeys.installMenuKeys(window);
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
    const SearchOutcome outcome =
        searchCaptures(query, context_.captureRecords.textIndex(), historyItems(context_.captureRecords),
                       [](const QString& path) { return QFileInfo::exists(path); });
    ocrSearchPaths_.clear();
    for (const SearchResult& result : outcome.results)
        ocrSearchPaths_ << result.path;
    ocrSearchWindow_->showResults(outcome, query);
}

void CaptureSearch::openOCRResult(int row) {
    if (!isResult(row)) return;
    preview_.openFileInPreview(ocrSearchPaths_[row]);
}

void CaptureSearch::revealOCRResult(int row) {
    if (!isResult(row)) return;
    if (context_.platform.desktop) context_.platform.desktop->reveal(ocrSearchPaths_[row]);
}

void CaptureSearch::rebuildOCRIndex() {
    QStringList batch;
    for (const HistoryItem& record : historyItems(context_.captureRecords)) {
        if (batch.size() == REBUILD_BATCH_LIMIT) break;
        if (!record.path.isEmpty() && QFileInfo::exists(record.path)) batch << record.path;
    }
    FrameWindowControl& frame = context_.frameWindow;
    if (batch.isEmpty()) return frame.flash(QStringLiteral("No captures in history to index"));
    frame.flash(QStringLiteral("Indexing %1 captures…").arg(batch.size()));

    // The batch's own results, merged into the index once every file is done: entries
    // written meanwhile by other indexing stay.
    struct Rebuild {
        int remaining = 0;
        QMap<QString, QString> texts;
    };
    auto rebuild = std::make_shared<Rebuild>();
    rebuild->remaining = int(batch.size());
    TextRecognitionPool* pool = context_.pools.textRecognition();
    for (const QString& path : batch) {
        auto done = [this, rebuild, path](const QString& text) {
            if (!text.isEmpty()) rebuild->texts.insert(path, text);
            if (--rebuild->remaining > 0) return;
            context_.captureRecords.textIndex().addTexts(rebuild->texts);
            context_.frameWindow.flash(QStringLiteral("Indexed %1 captures").arg(rebuild->texts.size()));
            refreshOCRResults();
        };
        if (!pool) {
            done(QString());
            continue;
        }
        pool->recognizeTextAsync(path, this,
                                 [done = std::move(done)](const std::optional<RecognizedText>& recognized) {
                                     done(recognized ? recognized->joinedText() : QString());
                                 });
    }
}
