#include "library/TextSearch.h"

#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr int SNIPPET_CONTEXT = 40;
constexpr int OPENING_LENGTH = 80;

bool isMark(char32_t codePoint) {
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Appends the folded form of one code point: its canonical decomposition without marks,
// each part case-folded.
void appendFolded(char32_t codePoint, QString& out) {
    if (QChar::decompositionTag(codePoint) == QChar::Canonical) {
        const QString parts = QChar::decomposition(codePoint);
        for (char32_t part : parts.toUcs4())
            appendFolded(part, out);
        return;
    }
    if (isMark(codePoint)) return;
    const char32_t folded = QChar::toCaseFolded(codePoint);
    if (QChar::requiresSurrogates(folded)) {
        out += QChar(QChar::highSurrogate(folded));
        out += QChar(QChar::lowSurrogate(folded));
    } else {
        out += QChar(char16_t(folded));
    }
}

// The folded text; with `owner`, for each folded unit the index of the unit of `text`
// it came from.
QString fold(const QString& text, std::vector<qsizetype>* owner) {
    QString out;
    out.reserve(text.size());
    if (owner) owner->reserve(size_t(text.size()));
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i].unicode();
        const qsizetype before = out.size();
        if (unit < 0x80) {
            out += QChar(unit >= 'A' && unit <= 'Z' ? char16_t(unit + 32) : unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && units[i + 1].isLowSurrogate()) {
            appendFolded(QChar::surrogateToUcs4(unit, units[i + 1].unicode()), out);
            if (owner) owner->insert(owner->end(), size_t(out.size() - before), i);
            ++i;
            continue;
        } else {
            appendFolded(unit, out);
        }
        if (owner) owner->insert(owner->end(), size_t(out.size() - before), i);
    }
    return out;
}

// Offsets (UTF-16) of the grapheme boundaries of `text`, from 0 to its size.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        boundaries.push_back(finder.position());
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

// The grapheme that holds the unit at `offset`.
qsizetype graphemeOf(const std::vector<qsizetype>& boundaries, qsizetype offset) {
    return qsizetype(std::upper_bound(boundaries.begin(), boundaries.end(), offset) - boundaries.begin()) - 1;
}

QString blanksForLineFeeds(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

QString searchQuery(const QString& fieldText) {
    return fieldText.trimmed();
}

QString foldedForSearch(const QString& text) {
    return fold(text, nullptr);
}

std::optional<QString> matchSnippet(const QString& text, const QString& query) {
    const QString foldedQuery = fold(query, nullptr);
    if (foldedQuery.isEmpty()) return std::nullopt;
    // Most texts do not match: test on the folded text alone before mapping anything.
    if (!fold(text, nullptr).contains(foldedQuery)) return std::nullopt;

    std::vector<qsizetype> owner;
    const QString folded = fold(text, &owner);
    const qsizetype at = folded.indexOf(foldedQuery);
    const std::vector<qsizetype> boundaries = graphemeBoundaries(text);
    const qsizetype graphemes = qsizetype(boundaries.size()) - 1;
    const qsizetype first = graphemeOf(boundaries, owner[size_t(at)]);
    const qsizetype last = graphemeOf(boundaries, owner[size_t(at + foldedQuery.size() - 1)]);
    const qsizetype from = std::max<qsizetype>(0, first - SNIPPET_CONTEXT);
    const qsizetype to = std::min(graphemes, last + 1 + SNIPPET_CONTEXT);

    QString snippet = text.mid(boundaries[size_t(from)], boundaries[size_t(to)] - boundaries[size_t(from)]);
    if (from > 0) snippet.prepend(QChar(0x2026));
    if (to < graphemes) snippet.append(QChar(0x2026));
    return blanksForLineFeeds(snippet);
}

QString openingSnippet(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = text.size();
    for (int n = 0; n < OPENING_LENGTH; ++n) {
        if (finder.toNextBoundary() == -1) break;
        end = finder.position();
    }
    return blanksForLineFeeds(text.left(std::min(end, text.size())));
}

SearchOutcome searchCaptures(const QString& query, const QMap<QString, QString>& index,
                             const std::vector<HistoryItem>& history,
                             const std::function<bool(const QString& path)>& exists) {
    QMap<QString, double> dates;
    QStringList candidates;
    QSet<QString> seen;
    for (const HistoryItem& record : history) {
        if (record.path.isEmpty()) continue;
        if (record.date && !dates.contains(record.path)) dates.insert(record.path, *record.date);
        if (!seen.contains(record.path)) {
            seen.insert(record.path);
            candidates << record.path;
        }
    }
    for (auto entry = index.begin(); entry != index.end(); ++entry) {
        if (!seen.contains(entry.key())) {
            seen.insert(entry.key());
            candidates << entry.key();
        }
    }

    SearchOutcome outcome;
    if (candidates.isEmpty()) {
        outcome.noCandidates = true;
        return outcome;
    }
    const QString foldedQuery = fold(query, nullptr);
    for (const QString& path : candidates) {
        if (!exists(path)) continue;
        const QString text = index.value(path);
        const QString name = QFileInfo(path).fileName();
        QString snippet;
        if (query.isEmpty()) {
            snippet = text.isEmpty() ? name : openingSnippet(text);
        } else if (std::optional<QString> around = matchSnippet(text, query)) {
            snippet = *around;
        } else if (!foldedQuery.isEmpty() && fold(name, nullptr).contains(foldedQuery)) {
            snippet = QStringLiteral("Matched by filename");
        } else {
            continue;
        }
        outcome.results.push_back({path, snippet, dates.value(path, 0)});
    }
    std::stable_sort(outcome.results.begin(), outcome.results.end(),
                     [](const SearchResult& a, const SearchResult& b) { return a.date > b.date; });
    return outcome;
}

QString noMatchText(const QString& query) {
    return QStringLiteral("No captures match \"%1\".").arg(query);
}
