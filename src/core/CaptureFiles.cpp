#include "core/CaptureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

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

    // The partial copy is hidden and removed on every failure.
    QTemporaryFile part(folder + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!part.open()) return false;
    while (!pending.atEnd()) {
        const QByteArray chunk = pending.read(1 << 20);
        if (chunk.isEmpty() || part.write(chunk) != chunk.size()) return false;
    }
    if (pending.error() != QFileDevice::NoError || !part.flush()) return false;
    // Temporary files are private; the saved mockup reads like any other picture.
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    part.close();

    if (replaceExisting) {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(part.fileName()).toStdString(),
                                QFile::encodeName(target).toStdString(), error);
        if (error) return false;
        part.setAutoRemove(false);
        return true;
    }
    // Never over an existing file, even one that appeared since the name was chosen.
    if (!part.rename(target)) return false;
    part.setAutoRemove(false);
    return true;
}

void removeTemporaryFile(const QString& path) {
    QFile::remove(path);
}
