/*
 * Formats date stamps and finds free output paths. Nothing is created or reserved here, so callers
 * running in parallel must share their claims through the taken set.
 */
#include "capture/OutputNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

QString outputDateStamp(const QDateTime& when) {
    return QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP"));
}

QString uniqueOutputPath(const QString& folder, const QString& fileName, const QSet<QString>& alsoTaken) {
    const QDir dir(folder);
    auto taken = [&](const QString& path) {
        // exists() follows links; a dangling link still occupies the name.
        return alsoTaken.contains(path) || QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    };
    QString candidate = dir.filePath(fileName);
    if (!taken(candidate))
        return candidate;

    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts no extension: ".env" stays whole and becomes ".env 2".
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    // With "a.png" and "a 2.png" taken, the result is "a 3.png".
    for (int n = 2;; ++n) {
        candidate = dir.filePath(QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(extension));
        if (!taken(candidate))
            return candidate;
    }
}
