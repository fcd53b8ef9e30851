/*
 * Holds the found results and serves them to a view, leaving a missing snippet to be supplied
 * after the view first asks for it. data() queues such a row in wanted_ and posts a single
 * snippetsWanted; whoever answers it collects the rows with takeWantedSnippets() and hands texts
 * back through setSnippet(), whose dataChanged makes the view read the row again. asked_ runs
 * parallel to results_, one flag per row, so the two change size together.
 */
#include "library/SearchResultsModel.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <cmath>

namespace {

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString rowText(const SearchResult& result) {
    QString date;
    if (result.date > 0) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(result.date * 1000)));
        date = QLocale::system().toString(when, QLocale::ShortFormat);
    }
    return fileNameOf(result.path) + QStringLiteral(" — ") + date;
}

} // namespace

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(results_.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(results_.size())) return {};
    const size_t row = size_t(index.row());
    const SearchResult& result = results_[row];
    switch (role) {
    case Qt::DisplayRole:
        return rowText(result);
    case PathRole:
        return result.path;
    case SnippetRole:
        // A null snippet means not made yet, while an empty one counts as made. asked_ keeps
        // repeated paints from queueing the row twice while its snippet is being made.
        if (result.snippet.isNull() && !asked_[row]) {
            asked_[row] = true;
            wanted_.push_back(index.row());
            if (!wantedSignalled_) {
                wantedSignalled_ = true;
                // Gathered over the paint that asked, then made together.
                QTimer::singleShot(0, const_cast<SearchResultsModel*>(this), [this] {
                    // Cleared before the signal, so that a row asked for while its receivers run
                    // can schedule another turn.
                    wantedSignalled_ = false;
                    if (!wanted_.empty()) emit const_cast<SearchResultsModel*>(this)->snippetsWanted();
                });
            }
        }
        return result.snippet;
    default:
        return {};
    }
}

void SearchResultsModel::clear() {
    beginResetModel();
    results_ = {};
    asked_ = {};
    // Queued row numbers refer to the old rows. A timer already posted still fires, but finds
    // nothing to announce unless new rows have been asked for by then.
    wanted_.clear();
    endResetModel();
}

void SearchResultsModel::append(std::vector<SearchResult>&& results) {
    if (results.empty()) return;
    const int first = int(results_.size());
    // The last row is inclusive: 50 results added to 100 rows announce 100 to 149.
    beginInsertRows({}, first, first + int(results.size()) - 1);
    results_.insert(results_.end(), std::make_move_iterator(results.begin()),
                    std::make_move_iterator(results.end()));
    asked_.resize(results_.size(), false);
    endInsertRows();
}

QString SearchResultsModel::path(int row) const {
    return row >= 0 && row < int(results_.size()) ? results_[size_t(row)].path : QString();
}

QStringList SearchResultsModel::paths() const {
    QStringList paths;
    paths.reserve(qsizetype(results_.size()));
    for (const SearchResult& result : results_)
        paths << result.path;
    return paths;
}

std::vector<int> SearchResultsModel::takeWantedSnippets() {
    return std::exchange(wanted_, {});
}

void SearchResultsModel::setSnippet(int row, const QString& snippet) {
    // Snippets may come back after clear() has shortened the list, hence the range check.
    if (row < 0 || row >= int(results_.size()) || !results_[size_t(row)].snippet.isNull()) return;
    // Never null once made, so that it is not asked for again.
    results_[size_t(row)].snippet = snippet.isNull() ? QStringLiteral("") : snippet;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {SnippetRole});
}
