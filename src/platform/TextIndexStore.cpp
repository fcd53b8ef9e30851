/*
 * Plain versions of two reads, built on the store's other reads: the matching paths go out in one
 * chunk, and texts are picked from a full copy of the index.
 */
#include "platform/TextIndexStore.h"

void TextIndexStore::pathsContaining(const QString& foldedQuery,
                                     const std::function<bool(const QStringList& paths)>& chunk) {
    QStringList paths;
    for (TextIndexEntry& entry : entriesContaining(foldedQuery))
        paths << std::move(entry.path);
    // No match means no call, so the chunk's answer is never needed.
    if (!paths.isEmpty()) chunk(paths);
}

QHash<QString, QString> TextIndexStore::textsOf(const QStringList& paths) {
    const QMap<QString, QString> all = texts();
    QHash<QString, QString> found;
    for (const QString& path : paths) {
        const auto entry = all.constFind(path);
        if (entry != all.constEnd()) found.insert(path, entry.value());
    }
    return found;
}
