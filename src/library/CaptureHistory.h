#pragma once
// The capture history window's commands: open it (tidying the history first), open or
// reveal a row's file, clear the history. Main thread.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

class HistoryWindow;
class PreviewOpener;
struct FeatureContext;

class CaptureHistory : public QObject {
    Q_OBJECT
  public:
    // A row's "Open" shows its file through `preview`.
    CaptureHistory(FeatureContext& context, PreviewOpener& preview, QObject* parent = nullptr);
    ~CaptureHistory() override;

    // "Capture History…": drops records whose file is gone (storing the shorter list
    // only then) and opens a new window in place of the last one.
    void showHistory();
    // "Clear History": empties the stored history and closes the window; files on disk
    // and the text index stay.
    void clearHistory();
    // A row's buttons; an index that is not a row does nothing.
    void openHistoryItem(int row);
    void revealHistoryItem(int row);

    HistoryWindow* historyWindow() const { return historyWindow_; }
    const QStringList& historyPaths() const { return historyPaths_; }

  private:
    bool isRow(int row) const { return row >= 0 && row < historyPaths_.size(); }
    void dropWindow();

    FeatureContext& context_;
    PreviewOpener& preview_;
    QPointer<HistoryWindow> historyWindow_;
    QStringList historyPaths_;
    // Thumbnail decoding, one thread per core at most.
    QThreadPool thumbnails_;
};
