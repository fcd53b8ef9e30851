#pragma once
// Finding saved captures by the words they show: the text index searched case- and
// accent-insensitively, file names as a fallback, each hit with a snippet around it.
// Pure and reentrant.
#include "library/HistoryItem.h"
#include "platform/TextIndexStore.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The query as it is matched: the field's text without white space at either end.
QString searchQuery(const QString& fieldText);

// `text` case-folded (full case folding: "ß" gives "ss") with its accents and other combining marks
// taken off, ready for a plain substring test.
QString foldedForSearch(const QString& text);

// The text around the first match of `query` in `text`: 40 user-perceived characters
// before and after it, "…" where the text goes on, line feeds shown as blanks. None
// when `text` does not contain `query` (case and accents ignored).
std::optional<QString> matchSnippet(const QString& text, const QString& query);

// The first 80 user-perceived characters of `text`, line feeds shown as blanks.
QString openingSnippet(const QString& text);

struct SearchResult {
    QString path;
    QString snippet;
    double date = 0; // seconds since 1970; 0 without a history record

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

struct SearchOutcome {
    // Neither the history nor the index names a single file.
    bool noCandidates = false;
    // Newest first; those without a date last.
    std::vector<SearchResult> results;
};

// Every path of the history and of the index, once, whose file `exists`, that matches
// `query` by its text or else by its name; with an empty query every such path. Only
// the index entries that can match are read from `index`.
SearchOutcome searchCaptures(const QString& query, TextIndexStore& index,
                             const std::vector<HistoryItem>& history,
                             const std::function<bool(const QString& path)>& exists);

// The label shown when nothing matches: No captures match "query".
QString noMatchText(const QString& query);
