#pragma once
// What the text index tests ask of a store, read whole.
#include "platform/TextIndexStore.h"

#include <QStringList>

namespace textindex {

// Case folding alone is enough to tell folded lookups from plain ones.
inline QString lowerCase(const QString& text) {
    return text.toLower();
}

// Every path the store finds for `query`, in the order it hands them.
inline QStringList pathsContaining(TextIndexStore& index, const QString& query) {
    QStringList found;
    index.pathsContaining(query, [&](const QStringList& paths) {
        found << paths;
        return true;
    });
    return found;
}

} // namespace textindex
