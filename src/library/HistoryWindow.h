#pragma once
// The "Capture History" window: one row per record, newest first, each with a
// thumbnail that reveals the file, "name — date" and "Open"; "Clear History" below.
// A snapshot: it never follows later changes of the history. Main thread.
#include "library/HistoryItem.h"

#include <QWidget>

#include <functional>
#include <vector>

class QThreadPool;
class QToolButton;

// Records whose file is still there, in their order; `changed` when one was dropped.
struct TidiedHistory {
    std::vector<HistoryItem> kept;
    bool changed = false;
};
TidiedHistory tidyHistory(const std::vector<HistoryItem>& history,
                          const std::function<bool(const QString& path)>& exists);

// A row's text: the file's name, " — " and its date in the short date and time
// formats of the user's locale (nothing after the dash without a date).
QString historyRowText(const HistoryItem& record);

class HistoryWindow : public QWidget {
    Q_OBJECT
  public:
    // Thumbnails are made on `thumbnailPool` and appear as each is ready.
    HistoryWindow(const std::vector<HistoryItem>& rows, QThreadPool& thumbnailPool,
                  QWidget* parent = nullptr);

    int rowCount() const { return int(thumbnailButtons_.size()); }
    // Thumbnails still being made.
    int pendingThumbnails() const { return pendingThumbnails_; }

  signals:
    // Every row shows its thumbnail or its file's icon.
    void thumbnailsReady();
    // A row's "Open" and thumbnail buttons, and "Clear History".
    void openRequested(int row);
    void revealRequested(int row);
    void clearRequested();

  private:
    void showThumbnail(int row, const QString& path, const QImage& thumbnail);

    std::vector<QToolButton*> thumbnailButtons_;
    int pendingThumbnails_ = 0;
};
