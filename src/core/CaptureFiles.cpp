/*
 * Copies captures between the temporary folder and the user's folder, and clears out the temporary
 * ones. Deletion of a previous source is guarded by name and folder, so a path the user supplied
 * is left alone.
 */
#include "core/CaptureFiles.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isOwnRawSourceCopy(const QString& path, const QString& tempFolder) {
    const QFileInfo file(path);
    return file.fileName().startsWith(LAST_SOURCE_TEMP_PREFIX) &&
           QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(tempFolder).absoluteFilePath());
}

std::optional<QString> keepRawSourceCopy(const QString& source, const QString& copyPath,
                                         const std::optional<QString>& previous) {
    // QFile::copy refuses an existing target, and the failure branch then deletes whatever is at
    // copyPath, so that path must be unused.
    if (!QFile::copy(source, copyPath)) {
        removeTemporaryFile(copyPath);
        return std::nullopt;
    }
    // Runs only after the new copy exists; a previous path equal to the new one is spared, or the
    // copy just made would go.
    if (previous && *previous != copyPath &&
        isOwnRawSourceCopy(*previous, QFileInfo(copyPath).absolutePath()))
        removeTemporaryFile(*previous);
    return copyPath;
}

void sweepStalePendingTemps(const QString& tempFolder) {
    const QDir folder(tempFolder);
    // The System filter also lists broken symbolic links. A matching folder is listed too, but
    // QFile::remove does not delete folders.
    const QStringList stale =
        folder.entryList({PENDING_TEMP_PREFIX + QLatin1Char('*'), LAST_SOURCE_TEMP_PREFIX + QLatin1Char('*')},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : stale)
        QFile::remove(folder.filePath(name));
}

bool saveCopy(const QString& pendingPath, const QString& target, bool replaceExisting) {
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!QDir().mkpath(folder)) return false;
    QFile pending(pendingPath);
    if (!pending.open(QIODevice::ReadOnly)) return false;

    // The partial copy is hidden and removed on every failure; the saved mockup reads like
    // any other new file.
    return writeThroughPart(
        target,
        [&pending](const QString& partPath) {
            QFile part(partPath);
            if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            while (!pending.atEnd()) {
                const QByteArray chunk = pending.read(1 << 20);
                // Before the end of the file, an empty chunk means a failed read; without this
                // test the loop could spin forever.
                if (chunk.isEmpty() || part.write(chunk) != chunk.size()) return false;
            }
            // Flushing brings out write errors still hidden in the buffer, such as a full disk.
            return pending.error() == QFileDevice::NoError && part.flush();
        },
        folder + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"), replaceExisting);
}

void removeTemporaryFile(const QString& path) {
    QFile::remove(path);
}
