#include "library/CaptureSearch.h"

#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/MenuKeys.h"
#include "core/PreviewOpener.h"
#include "library/HistoryItem.h"
#include "library/SearchResultsModel.h"
#include "library/SearchWindow.h"
#include "library/TextSearch.h"
#include "platform/Desktop.h"
#include "platform/ExistingPaths.h"
#include "platform/MainQueue.h"
#include "platform/Platform.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowPlacement.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>

#include <memory>

namespace {

constexpr qint64 POST_INTERVAL_MS = 100;

} // namespace

CaptureSearch::CaptureSearch(FeatureContext& context, PreviewOpener& preview, QObject* parent)
    : QObject(parent)
    , context_(context)
    , preview_(preview)
    , results_(std::make_unique<SearchResultsModel>())
    , latest_(std::make_shared<std::atomic<quint64>>(0))
    , onDisk_(std::make_unique<ExistingPaths>()) {
    searchThread_.setMaxThreadCount(1);
    connect(results_.get(), &SearchResultsModel::snippetsWanted, this, &CaptureSearch::makeWantedSnippets);
}

CaptureSearch::~CaptureSearch() {
    // A search still running stops within a few hundred rows read; the index it reads
    // outlives this. One still waiting for the index to be opened and checked would wait
    // for the whole check (seconds on a large index): the index is told first that the
    // application quits (this goes only then), so that the check is cut short.
    latest_->store(0);
    searchThread_.clear();
    if (searchThread_.activeThreadCount() > 0) context_.captureRecords.textIndex().prepareToClose();
    searchThread_.waitForDone();
    delete ocrSearchWindow_.data();
}

void CaptureSearch::searchOCRLibrary() {
    if (!ocrSearchWindow_) {
        auto* window = new SearchWindow(*results_);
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
    const quint64 search = latest_->load() + 1;
    latest_->store(search);
    searching_ = true;
    listStale_ = true;

    auto latest = latest_;
    TextIndexStore& index = context_.captureRecords.textIndex();
    // The guard of what the search hands back, made here on the main thread where this
    // object is deleted.
    const QPointer<QObject> guard(this);
    searchThread_.start(
        [this, guard, latest, search, query, &index, history = historyItems(context_.captureRecords)] {
            // Superseded while it waited: the newer search lists its own.
            if (latest->load() != search) return;
            onDisk_->refresh();
            const auto exists = [this](const QString& path) { return onDisk_->exists(path); };
            // The first batch goes at once; later ones are gathered and handed over at most
            // every POST_INTERVAL, so that the list is laid out a few times, not once a batch.
            std::vector<SearchResult> gathered;
            QElapsedTimer sincePosted;
            const auto post = [&] {
                postToMainQueue(guard, [this, search, query, batch = std::move(gathered)]() mutable {
                    showBatch(search, query, std::move(batch));
                });
                gathered = {};
                sincePosted.start();
            };
            // A newer search (or this object going) stops this one within a few hundred rows
            // read, found or not: the newer one waits for this thread and the index.
            const auto superseded = [&] { return latest->load() != search; };
            const SearchEnd end = searchCaptures(
                query, index, history, exists,
                [&](std::vector<SearchResult>&& batch) {
                    if (superseded()) return false;
                    gathered.insert(gathered.end(), std::make_move_iterator(batch.begin()),
                                    std::make_move_iterator(batch.end()));
                    if (!sincePosted.isValid() || sincePosted.elapsed() >= POST_INTERVAL_MS) post();
                    return true;
                },
                superseded);
            if (!gathered.empty()) post();
            postToMainQueue(guard, [this, search, query, end] { finishSearch(search, query, end); });
        });
}

void CaptureSearch::showBatch(quint64 search, const QString& query, std::vector<SearchResult>&& batch) {
    if (search != latest_->load()) return;
    if (listStale_) {
        listStale_ = false;
        listedSearch_ = search;
        listedQuery_ = query;
        results_->clear();
        ocrSearchWindow_->showMessage({});
        ocrSearchWindow_->scrollToTop();
    }
    results_->append(std::move(batch));
}

void CaptureSearch::finishSearch(quint64 search, const QString& query, const SearchEnd& end) {
    if (search != latest_->load()) return;
    if (listStale_) showBatch(search, query, {});
    searching_ = false;
    if (end.noCandidates)
        ocrSearchWindow_->showMessage(QStringLiteral("No index yet — press Rebuild Index."));
    else if (results_->rowCount() == 0)
        ocrSearchWindow_->showMessage(noMatchText(query));
    emit searchFinished();
}

void CaptureSearch::makeWantedSnippets() {
    const std::vector<int> rows = results_->takeWantedSnippets();
    QStringList paths;
    for (int row : rows)
        paths << results_->path(row);
    const quint64 listed = listedSearch_;
    TextIndexStore& index = context_.captureRecords.textIndex();
    const QPointer<QObject> guard(this);
    searchThread_.start([this, guard, rows, paths, listed, query = listedQuery_, &index] {
        const QHash<QString, QString> texts = index.textsOf(paths);
        QStringList snippets;
        for (const QString& path : paths)
            snippets << resultSnippet(path, texts.value(path), query);
        postToMainQueue(guard, [this, rows, snippets, listed] {
            // Rows of a list since replaced are not these.
            if (listed != listedSearch_) return;
            for (size_t i = 0; i < rows.size(); ++i)
                results_->setSnippet(rows[i], snippets[qsizetype(i)]);
        });
    });
}

QStringList CaptureSearch::ocrSearchPaths() const {
    return results_->paths();
}

void CaptureSearch::openOCRResult(int row) {
    const QString path = results_->path(row);
    if (!path.isEmpty()) preview_.openFileInPreview(path);
}

void CaptureSearch::revealOCRResult(int row) {
    const QString path = results_->path(row);
    if (path.isEmpty()) return;
    if (context_.platform.desktop) context_.platform.desktop->reveal(path);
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
