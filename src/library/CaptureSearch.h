#pragma once
// The text search window's commands and the text index rebuild. Main thread; only the
// recognition of a rebuild runs elsewhere, on the application's text-recognition pool.
#include <QObject>
#include <QPointer>
#include <QStringList>

class PreviewOpener;
class SearchWindow;
struct FeatureContext;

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
    // Lists what the current query finds; nothing while the window was never built.
    void refreshOCRResults();
    // A result's buttons; an index that is not a result does nothing.
    void openOCRResult(int row);
    void revealOCRResult(int row);
    // "Rebuild Text Index…": recognises the text of the history's files again and adds
    // or replaces their index entries; never removes one. Without text recognition every
    // file reads as showing no text.
    void rebuildOCRIndex();

    SearchWindow* ocrSearchWindow() const { return ocrSearchWindow_; }
    const QStringList& ocrSearchPaths() const { return ocrSearchPaths_; }

  private:
    bool isResult(int row) const { return row >= 0 && row < ocrSearchPaths_.size(); }

    FeatureContext& context_;
    PreviewOpener& preview_;
    QPointer<SearchWindow> ocrSearchWindow_;
    QStringList ocrSearchPaths_;
};
