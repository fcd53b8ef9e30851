#include "core/CaptureFiles.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool isOwnRawSourceCopy(const QString& path, const QString& tempFolder) {
    const QFileInfo file(path);
    return file.fileName().startsWith(LAST_SOURCE_TEMP_PREFIX) &&
           QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(tempFolder).absoluteFilePath());
}

std::optional<QString> keepRawSourceCopy(const QString& source, const QString& copyPath,
                                         const std::optional<QString>& previous) {
    if (!QFile::copy(source, copyPath)) {
        removeTemporaryFile(copyPath);
        return std::nullopt;
    }
    if (previous && *previous != copyPath &&
        isOwnRawSourceCopy(*previous, QFileInfo(copyPath).absolutePath()))
        removeTemporaryFile(*previous);
    return copyPath;
}

void sweepStalePendingTemps(const QString& tempFolder) {
    const QDir folder(tempFolder);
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
                if (chunk.isEmpty() || part.write(chunk) != chunk.size()) return false;
            }
            return pending.error() == QFileDevice::NoError && part.flush();
        },
        folder + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"), replaceExisting);
}

namespace {

// The process's umask, read without changing it: umask(2) can only be read by setting
// it, which would give files made meanwhile on other threads the wrong mode.
mode_t currentUmask() {
    // Read whole: a /proc file says it is empty, so it has no end to test for.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(mask & 0777);
        }
    }
    return 022; // the common default, for a kernel that does not say
}

} // namespace

bool giveNewFileMode(const QString& path) {
    return ::chmod(QFile::encodeName(path).constData(), 0666 & ~currentUmask()) == 0;
}

void removeTemporaryFile(const QString& path) {
    QFile::remove(path);
}
