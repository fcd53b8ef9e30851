/*
 * Builds date stamps and picks unused output paths; a path is only checked, not reserved, so the
 * caller must create it or pass it in `alsoTaken` before asking again.
 */
#include "core/OutputNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

QString outputDateStamp(const QDateTime& when) {
    return QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP"));
}

QString uniqueOutputPath(const QString& folder, const QString& name, const QSet<QString>& alsoTaken,
                         OutputKind kind) {
    const QDir dir(folder);
    auto taken = [&](const QString& path) {
        // exists() follows links; a dangling link still occupies the name.
        return alsoTaken.contains(path) || QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    };
    QString candidate = dir.filePath(name);
    if (!taken(candidate)) return candidate;

    // As a file, "shot.png" becomes "shot 2.png". A dot at position 0 starts no extension, so
    // ".env" becomes ".env 2".
    const int dot = kind == OutputKind::file ? name.lastIndexOf(QLatin1Char('.')) : -1;
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        candidate = dir.filePath(QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(extension));
        if (!taken(candidate)) return candidate;
    }
}
