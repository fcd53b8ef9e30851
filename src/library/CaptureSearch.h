#pragma once
// The text search window's commands and the text index rebuild. Main thread; only the
// recognition of a rebuild runs elsewhere (through LibraryServices::recognizeFileText).
#include "library/LibraryServices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class SearchWindow;
class TextRecognitionPool;

// A recogniser for the rebuild that runs on `pool`, the application's text-recognition
// pool; `pool` outlives every call.
RecognizeFileText recognizeFileTextOn(TextRecognitionPool& pool);

inline constexpr int REBUILD_BATCH_LIMIT = 50;

class CaptureSearch : public QObject {
    Q_OBJECT
  public:
    explicit CaptureSearch(LibraryServices services, QObject* parent = nullptr);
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
    // or replaces their index entries; never removes one.
    void rebuildOCRIndex();

    SearchWindow* ocrSearchWindow() const { return ocrSearchWindow_; }
    const QStringList& ocrSearchPaths() const { return ocrSearchPaths_; }

  private:
    bool isResult(int row) const { return row >= 0 && row < ocrSearchPaths_.size(); }

    LibraryServices services_;
    QPointer<SearchWindow> ocrSearchWindow_;
    QStringList ocrSearchPaths_;
};
