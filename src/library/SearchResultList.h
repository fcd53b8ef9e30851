#pragma once
// The text search window's result list: each result drawn as its row ("name — date",
// "Open", "Reveal") over its snippet, only the rows in view, so that it costs the same
// with ten results as with a hundred thousand. The drawn buttons answer the mouse; the
// keyboard and assistive technology reach the same two commands through the list's
// current row (see keysDescription), and each row is an accessible list item whose
// actions are "Open" and "Reveal". Main thread.
#include <QListView>

class SearchResultDelegate;
class SearchResultsModel;

class SearchResultList : public QListView {
    Q_OBJECT
  public:
    // Lists the rows of `results`, which outlives the list.
    explicit SearchResultList(SearchResultsModel& results, QWidget* parent = nullptr);

    // Where the "Open" or "Reveal" button of `row` is drawn, in the viewport.
    QRect buttonRect(int row, const QString& title) const;
    // What assistive technology reads for `row`: "name — date", then its snippet once made.
    QString rowText(int row) const;
    // The keys that act on the current row, in the user's words: the rows' tool tip and
    // accessible description.
    static QString keysDescription();

  signals:
    void openRequested(int row);
    void revealRequested(int row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void showRowMenu(int row, const QPoint& globalPosition);

    SearchResultDelegate* delegate_ = nullptr;
};
