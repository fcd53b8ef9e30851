#pragma once
// The text search window's commands and the text index rebuild. Main thread; a search,
// and the snippets of the rows in view, run on a thread of this object's own (the newest
// search wins: an older one stops within a few hundred rows read), and the recognition
// of a rebuild on the application's text-recognition pool.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

class ExistingPaths;
class PreviewOpener;
class SearchResultsModel;
class SearchWindow;
struct FeatureContext;
struct SearchEnd;
struct SearchResult;

inline constexpr int REBUILD_BATCH_LIMIT = 50;

class CaptureSearch : public QObject {
    Q_OBJECT
  public:
    // A result's "Open" shows its file through `preview`.
    CaptureSearch(FeatureContext& context, PreviewOpener& preview, QObject* parent = nullptr);
    ~CaptureSearch() override;

    // "Search Captures by Text…": brings the window forward (built on first use) and
    // refreshes its results.
    void searchOCRLibrary();
    // Lists what the current query finds; nothing while the window was never built. The
    // list fills as the search goes; searchFinished tells when it is whole.
    void refreshOCRResults();
    // A result's buttons; an index that is not a result does nothing.
    void openOCRResult(int row);
    void revealOCRResult(int row);
    // "Rebuild Text Index…": recognises the text of the history's files again and adds
    // or replaces their index entries; never removes one. Without text recognition every
    // file reads as showing no text.
    void rebuildOCRIndex();

    SearchWindow* ocrSearchWindow() const { return ocrSearchWindow_; }
    // The paths of the rows listed, in row order.
    QStringList ocrSearchPaths() const;
    // Whether a search is still filling the list.
    bool isSearching() const { return searching_; }

  signals:
    // The list holds everything the last search found.
    void searchFinished();

  private:
    void showBatch(quint64 search, const QString& query, std::vector<SearchResult>&& batch);
    void finishSearch(quint64 search, const QString& query, const SearchEnd& end);
    void makeWantedSnippets();

    FeatureContext& context_;
    PreviewOpener& preview_;
    std::unique_ptr<SearchResultsModel> results_;
    QPointer<SearchWindow> ocrSearchWindow_;
    // The search whose results are listed or about to be; shared with the searches
    // running, which stop once it is no longer theirs. 0 once this object goes.
    std::shared_ptr<std::atomic<quint64>> latest_;
    // Whether the list still holds an earlier search's rows, kept until the first batch
    // of the newer one comes so that the window does not flash empty.
    bool listStale_ = false;
    bool searching_ = false;
    // The search and query of the rows listed: their snippets are made for that query.
    quint64 listedSearch_ = 0;
    QString listedQuery_;
    // Which files exist, answered from folder listings kept from search to search while
    // their folders do not change. The search thread's only.
    std::unique_ptr<ExistingPaths> onDisk_;
    QThreadPool searchThread_;
};
