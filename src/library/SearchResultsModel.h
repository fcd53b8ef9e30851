#pragma once
// The rows of the text search window: what the last search found, in list order, each
// row's text and snippet made only when the view asks for it. Main thread.
#include "library/TextSearch.h"

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        // The result's path.
        PathRole = Qt::UserRole + 1,
        // The line under the row; empty until it is made (snippetsWanted).
        SnippetRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Qt::DisplayRole: the file's name, " — " and its date in the locale's short format
    // (nothing after the dash without a date).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Empties the list.
    void clear();
    void append(std::vector<SearchResult>&& results);
    // The path of `row`; empty when there is no such row.
    QString path(int row) const;
    QStringList paths() const;

    // The rows whose snippet was asked for and not yet made, each handed out once.
    std::vector<int> takeWantedSnippets();
    // Sets the snippet of `row`; a row that no longer exists or already has one is left alone.
    void setSnippet(int row, const QString& snippet);

  signals:
    // Once per turn of the event loop in which the view asked for a snippet not made yet.
    void snippetsWanted();

  private:
    std::vector<SearchResult> results_;
    mutable std::vector<int> wanted_;
    mutable std::vector<bool> asked_;
    mutable bool wantedSignalled_ = false;
};
