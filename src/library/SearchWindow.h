#pragma once
// The "Search Captures by Text" window: a query field with "Search" and "Rebuild
// Index" along the top, and the results below, each a row with "name — date", "Open"
// and "Reveal" over its snippet. Built once and kept. Main thread.
#include "library/TextSearch.h"

#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

class SearchWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SearchWindow(QWidget* parent = nullptr);

    QString queryText() const;
    QLineEdit* queryField() const { return field_; }

    // Replaces the list: the results of `query` (already trimmed), or the label that
    // says why there are none; then shows the top of the list.
    void showResults(const SearchOutcome& outcome, const QString& query);

  signals:
    // Return in the field or "Search"; "Rebuild Index"; a result's "Open" and "Reveal".
    void searchRequested();
    void rebuildRequested();
    void openRequested(int row);
    void revealRequested(int row);

  private:
    void clearList();

    QLineEdit* field_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};
