#include "library/TextSearch.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int SNIPPET_CONTEXT = 40;
constexpr int OPENING_LENGTH = 80;

bool isMark(char32_t codePoint) {
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The marks a search ignores. The kana voiced and semi-voiced sound marks are kept: they
// make another letter (か ka, が ga; は ha, ぱ pa), not the same letter accented, and a
// Japanese reader looking for one does not expect the other.
bool isDiacritic(char32_t codePoint) {
    return codePoint != 0x3099 && codePoint != 0x309A && isMark(codePoint);
}

void appendCodePoint(char32_t codePoint, QString& out) {
    if (QChar::requiresSurrogates(codePoint)) {
        out += QChar(QChar::highSurrogate(codePoint));
        out += QChar(QChar::lowSurrogate(codePoint));
    } else {
        out += QChar(char16_t(codePoint));
    }
}

// Appends `codePoint` decomposed canonically, its diacritics dropped.
void appendDecomposedWithoutDiacritics(char32_t codePoint, QString& out) {
    if (QChar::decompositionTag(codePoint) == QChar::Canonical) {
        const QString parts = QChar::decomposition(codePoint);
        for (char32_t part : parts.toUcs4())
            appendDecomposedWithoutDiacritics(part, out);
        return;
    }
    if (!isDiacritic(codePoint)) appendCodePoint(codePoint, out);
}

// Appends `codePoint` without its diacritics, case-folded. What is left is composed
// again: é gives e, while a Hangul syllable, whose parts are letters and not marks, stays
// one syllable (하 does not match 한), and ガ stays ガ. U+0000 gives a blank: a break
// between words, never a character of a stored or queried text.
void appendWithoutMarks(char32_t codePoint, QString& out) {
    if (codePoint == 0) {
        out += QLatin1Char(' ');
        return;
    }
    if (QChar::decompositionTag(codePoint) != QChar::Canonical) {
        if (!isDiacritic(codePoint)) appendCodePoint(QChar::toCaseFolded(codePoint), out);
        return;
    }
    QString parts;
    appendDecomposedWithoutDiacritics(codePoint, parts);
    const QString composed = parts.normalized(QString::NormalizationForm_C);
    for (char32_t part : composed.toUcs4())
        appendCodePoint(QChar::toCaseFolded(part), out);
}

// Every code point whose full case folding is longer than its simple one ("ß" to "ss",
// "ﬁ" to "fi", "İ" to "i" and a dot above) lies in these ranges.
bool mayFoldToSeveral(char32_t codePoint) {
    return codePoint < 0x600 || (codePoint >= 0x1E96 && codePoint < 0x2000) ||
           (codePoint >= 0xFB00 && codePoint < 0xFB18);
}

// Appends the folded form of one code point: fully case-folded, then without its
// diacritics. It may be longer than the code point ("ß" gives "ss") or empty (a mark).
void appendFolded(char32_t codePoint, QString& out) {
    const char32_t simple = QChar::toCaseFolded(codePoint);
    if (mayFoldToSeveral(simple)) {
        // Qt folds one code point to one; its special upper- and lower-casing holds the
        // longer forms, and lower-casing the upper case gives the full folding in these
        // ranges.
        const QString one = QString::fromUcs4(&simple, 1);
        const QString upper = one.toUpper();
        const QString full = upper.size() > one.size() ? upper.toLower() : one.toLower();
        if (full.size() > one.size()) {
            for (char32_t part : full.toUcs4())
                appendWithoutMarks(part, out);
            return;
        }
    }
    appendWithoutMarks(simple, out);
}

// Code points of the Basic Multilingual Plane fold through a table made once: Latin,
// Greek, Cyrillic, Hebrew, Arabic, the Indic scripts, Vietnamese, kana, Hangul and the
// common ideographs take no general path. Below PAIR_TABLE_END, so do "ß" and the other
// code points whose full folding is two letters.
constexpr char32_t TABLE_END = 0x10000;
constexpr char32_t PAIR_TABLE_END = 0x2000;
constexpr char16_t NO_UNIT = 0xFFFF;

struct FoldTable {
    // The one unit a code point folds to; NO_UNIT for a mark, dropped; 0 when it folds to
    // more than one, or is a surrogate or U+FFFF.
    std::array<char16_t, TABLE_END> unit{};
    // The two units of those that fold to two; zeros for the rest.
    std::array<std::array<char16_t, 2>, PAIR_TABLE_END> pair{};
    FoldTable() {
        for (char32_t c = 0; c < TABLE_END; ++c) {
            if (QChar::isSurrogate(c) || c == NO_UNIT) continue;
            QString folded;
            appendFolded(c, folded);
            unit[c] = folded.isEmpty() ? NO_UNIT : folded.size() == 1 ? folded[0].unicode() : char16_t(0);
            if (folded.size() == 2 && c < PAIR_TABLE_END)
                pair[c] = {folded[0].unicode(), folded[1].unicode()};
        }
    }
};

const FoldTable& foldTable() {
    static const FoldTable table;
    return table;
}

// The units of `out` (`units` while they are enough), grown first when it holds fewer
// than `needed`.
char16_t* withRoom(QString& out, char16_t* units, qsizetype needed) {
    if (needed <= out.size()) return units;
    out.resize(std::max(out.size() * 2, needed));
    return reinterpret_cast<char16_t*>(out.data());
}

// Writes the folded form of `text` into `out` (reusing its buffer); with `owner`, for
// each folded unit the index of the unit of `text` it came from. The folded form may be
// longer than `text`: the buffer always has room for what is written so far plus one
// unit for each unit still to read, so the common one-unit path needs no check of its
// own, and it grows before a longer form would take that room.
void foldInto(const QString& text, QString& out, std::vector<qsizetype>* owner) {
    const FoldTable& table = foldTable();
    const qsizetype size = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    out.resize(size);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    if (owner) {
        owner->clear();
        owner->reserve(size_t(size));
    }
    QString expansion;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        if (table.unit[unit] != 0) {
            if (table.unit[unit] == NO_UNIT) continue;
            o[n++] = table.unit[unit];
            if (owner) owner->push_back(i);
            continue;
        }
        if (unit < PAIR_TABLE_END && table.pair[unit][0] != 0) {
            o = withRoom(out, o, n + 2 + (size - i - 1));
            o[n++] = table.pair[unit][0];
            o[n++] = table.pair[unit][1];
            if (owner) owner->insert(owner->end(), 2, i);
            continue;
        }
        expansion.clear();
        const qsizetype source = i;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            appendFolded(QChar::surrogateToUcs4(unit, in[i + 1]), expansion);
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate is no character: written out as UTF-8 it would turn into
            // U+FFFD and match every text that shows one. A break, as U+0000 is.
            expansion = QStringLiteral(" ");
        } else {
            appendFolded(unit, expansion);
        }
        o = withRoom(out, o, n + expansion.size() + (size - i - 1));
        for (QChar c : std::as_const(expansion)) {
            o[n++] = c.unicode();
            if (owner) owner->push_back(source);
        }
    }
    out.truncate(n);
}

QString fold(const QString& text, std::vector<qsizetype>* owner) {
    QString out;
    foldInto(text, out, owner);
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

// The last component of the path, as QFileInfo gives it, without a file-system object.
QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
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
    // Most texts do not match: test on the folded text alone, in a buffer each thread
    // keeps, before mapping anything.
    thread_local QString scratch;
    foldInto(text, scratch, nullptr);
    if (!scratch.contains(foldedQuery)) return std::nullopt;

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

QString resultSnippet(const QString& path, const QString& text, const QString& query) {
    if (query.isEmpty()) return text.isEmpty() ? fileNameOf(path) : openingSnippet(text);
    if (std::optional<QString> around = matchSnippet(text, query)) return *around;
    return QStringLiteral("Matched by filename");
}

SearchEnd searchCaptures(const QString& query, TextIndexStore& index, const std::vector<HistoryItem>& history,
                         const std::function<bool(const QString& path)>& exists,
                         const std::function<bool(std::vector<SearchResult>&& batch)>& deliver,
                         const std::function<bool()>& cancelled) {
    const QString foldedQuery = fold(query, nullptr);
    SearchEnd end;
    const auto wanted = [&] {
        if (cancelled && cancelled()) end.stopped = true;
        return !end.stopped;
    };

    // The history's files, each once, dated by its first (newest) record.
    QStringList historyPaths;
    QHash<QString, double> dates;
    for (const HistoryItem& record : history) {
        if (record.path.isEmpty() || dates.contains(record.path)) continue;
        dates.insert(record.path, record.date.value_or(0));
        historyPaths << record.path;
    }
    if (historyPaths.isEmpty() && index.isEmpty()) {
        end.noCandidates = true;
        return end;
    }
    // A query that folds to nothing (marks alone) matches nothing.
    if (!query.isEmpty() && foldedQuery.isEmpty()) return end;

    // The first screenful: the history's matches, and the index's first other files, with
    // their snippets. The index is asked twice when it has more: reading stops once the
    // screen is full, so the first rows are not kept waiting for the last.
    std::vector<SearchResult> first;
    QHash<QString, QString> texts = index.textsOf(historyPaths);
    for (const QString& path : std::as_const(historyPaths)) {
        const bool matches = foldedQuery.isEmpty() ||
                             fold(texts.value(path), nullptr).contains(foldedQuery) ||
                             fold(fileNameOf(path), nullptr).contains(foldedQuery);
        // Tested after the match: a stat costs more than the match itself.
        if (matches && exists(path)) first.push_back({path, dates.value(path), {}});
    }
    std::stable_sort(first.begin(), first.end(),
                     [](const SearchResult& a, const SearchResult& b) { return a.date > b.date; });
    QSet<QString> listed(historyPaths.begin(), historyPaths.end());
    bool more = false;
    index.pathsContaining(foldedQuery, [&](const QStringList& paths) {
        if (!wanted()) return false;
        for (const QString& path : paths) {
            if (first.size() >= size_t(FIRST_SCREEN_RESULTS)) {
                more = true;
                return false;
            }
            if (listed.contains(path)) continue;
            listed.insert(path);
            if (exists(path)) first.push_back({path, 0, {}});
        }
        return true;
    });
    if (end.stopped) return end;
    QStringList unread;
    for (const SearchResult& result : first)
        if (!texts.contains(result.path)) unread << result.path;
    texts.insert(index.textsOf(unread));
    for (SearchResult& result : first)
        result.snippet = resultSnippet(result.path, texts.value(result.path), query);
    texts.clear();
    if (!first.empty() && !deliver(std::move(first))) {
        end.stopped = true;
        return end;
    }
    if (!more) return end;

    std::vector<SearchResult> batch;
    index.pathsContaining(foldedQuery, [&](const QStringList& paths) {
        if (!wanted()) return false;
        for (const QString& path : paths)
            if (!listed.contains(path) && exists(path)) batch.push_back({path, 0, {}});
        if (batch.empty()) return true;
        end.stopped = !deliver(std::move(batch));
        batch.clear();
        return !end.stopped;
    });
    return end;
}

QString noMatchText(const QString& query) {
    return QStringLiteral("No captures match \"%1\".").arg(query);
}
