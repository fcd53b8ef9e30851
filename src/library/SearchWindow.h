#pragma once
// The "Search Captures by Text" window: a query field with "Search" and "Rebuild
// Index" along the top, and the results below (SearchResultList). Built once and kept.
// Main thread.
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class SearchResultList;
class SearchResultsModel;

class SearchWindow : public QWidget {
    Q_OBJECT
  public:
    // Lists the rows of `results`, which outlives the window.
    explicit SearchWindow(SearchResultsModel& results, QWidget* parent = nullptr);

    QString queryText() const;
    QLineEdit* queryField() const { return field_; }
    QListView* resultList() const;

    // Shows `message` above the list instead of results; an empty one hides it.
    void showMessage(const QString& message);
    QString message() const;
    // Shows the top of the list.
    void scrollToTop();
    // Where the "Open" or "Reveal" button of `row` is drawn, in the list's viewport.
    QRect buttonRect(int row, const QString& title) const;

  signals:
    // Return in the field or on "Search", and "Search"; "Rebuild Index"; a result's
    // "Open" and "Reveal", by the mouse, the keys or assistive technology.
    void searchRequested();
    void rebuildRequested();
    void openRequested(int row);
    void revealRequested(int row);

  private:
    QLineEdit* field_ = nullptr;
    QLabel* message_ = nullptr;
    SearchResultList* list_ = nullptr;
};
