#pragma once
// Finding saved captures by the words they show: the text index searched case- and
// accent-insensitively, file names as a fallback, each hit with a snippet around it.
// Pure and reentrant.
#include "library/HistoryItem.h"
#include "platform/TextIndexStore.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The query as it is matched: the field's text without white space at either end.
QString searchQuery(const QString& fieldText);

// `text` case-folded (full case folding: "ß" gives "ss") with its accents and other
// combining marks taken off, and composed again, ready for a plain substring test. No
// other folding: a Hangul syllable stays whole, the kana sound marks stay (ガ is not カ).
// U+0000 and a lone surrogate become a blank.
QString foldedForSearch(const QString& text);

// The text around the first match of `query` in `text`: 40 user-perceived characters
// before and after it, "…" where the text goes on, line feeds shown as blanks. None
// when `text` does not contain `query` (case and accents ignored).
std::optional<QString> matchSnippet(const QString& text, const QString& query);

// The first 80 user-perceived characters of `text`, line feeds shown as blanks.
QString openingSnippet(const QString& text);

// One file a search found.
struct SearchResult {
    QString path;
    double date = 0; // seconds since 1970; 0 without a history record
    // Made by the search for the first screenful only; null until it is made (resultSnippet).
    QString snippet;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

inline constexpr int FIRST_SCREEN_RESULTS = 40;

struct SearchEnd {
    // Neither the history nor the index names a single file.
    bool noCandidates = false;
    // `deliver` asked for no more, or the search was cancelled.
    bool stopped = false;
};

// Every path of the history and of the index, once, whose file `exists`, that matches
// `query` by its text or else by its name; with an empty query every such path. Handed
// to `deliver` in the order they are listed, a batch at a time: the history's files
// newest first, then the index's other files (they have no date), the most recently
// indexed first. The first batch comes as soon as it is known, with the snippets of its
// first FIRST_SCREEN_RESULTS results made. Stops when `deliver` returns false, or when
// `cancelled` (if given) returns true: it is asked every few hundred entries read, so
// that a search no longer wanted stops within milliseconds even where it finds nothing
// to deliver. Of the rest only paths are read from `index`.
SearchEnd searchCaptures(const QString& query, TextIndexStore& index, const std::vector<HistoryItem>& history,
                         const std::function<bool(const QString& path)>& exists,
                         const std::function<bool(std::vector<SearchResult>&& batch)>& deliver,
                         const std::function<bool()>& cancelled = {});

// The line shown under a result of `query` whose indexed text is `text` (empty when it
// has none): the opening of the text, or the file's name when it has none, for the empty
// query; else the text around the first match, or "Matched by filename".
QString resultSnippet(const QString& path, const QString& text, const QString& query);

// The label shown when nothing matches: No captures match "query".
QString noMatchText(const QString& query);
