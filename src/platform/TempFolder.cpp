#include "platform/TempFolder.h"

#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool haveRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir::isAbsolutePath(runtime);
}

QString folderPath() {
    if (haveRuntimeFolder())
        return QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")) + QStringLiteral("/caselume");
    return QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/caselume-") + QString::number(geteuid());
}

TempFolderRefusal refused(TempFolderRefusal::Reason reason, const QByteArray& folder, bool onTheWay,
                          int error = 0) {
    return {reason, QFile::decodeName(folder), onTheWay,
            error ? QString::fromLocal8Bit(strerror(error)) : QString()};
}

// Why a folder on the way could not be opened safely.
TempFolderRefusal refusedOnTheWay(const OwnFolder& folder) {
    switch (folder.result) {
    case OwnFolder::notOwn:
        return refused(TempFolderRefusal::notYours, folder.where, true);
    case OwnFolder::readOnly:
        return refused(TempFolderRefusal::cannotCreate, folder.where, true, EROFS);
    case OwnFolder::own:
    case OwnFolder::cannotOpen:
        break;
    }
    struct stat info {};
    if (lstat(folder.where.constData(), &info) != 0 && errno == ENOENT)
        return refused(TempFolderRefusal::missing, folder.where, true);
    if (lstat(folder.where.constData(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))
        return refused(TempFolderRefusal::notFolder, folder.where, true);
    return refused(TempFolderRefusal::cannotOpen, folder.where, true);
}

// Every folder on the way must be safe from other users; the folder's own name is
// opened without following a symbolic link, and the checks run on that open descriptor,
// so a link swapped in after mkdir is never trusted. None when the folder is safe.
std::optional<TempFolderRefusal> makeSafe(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const OwnFolder parent = openOwnFolderPath(path.left(qMax<qsizetype>(slash, 1)), false);
    if (parent.result != OwnFolder::own) return refusedOnTheWay(parent);
    const QByteArray name = path.mid(slash + 1);
    if (mkdirat(parent.fd, name.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        close(parent.fd);
        return refused(TempFolderRefusal::cannotCreate, path, false, error);
    }
    const int fd = openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    const int openError = errno;
    struct stat info {};
    const bool found = fstatat(parent.fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    close(parent.fd);
    if (fd < 0) {
        if (found && S_ISLNK(info.st_mode)) return refused(TempFolderRefusal::link, path, false);
        if (found && !S_ISDIR(info.st_mode)) return refused(TempFolderRefusal::notFolder, path, false);
        return refused(TempFolderRefusal::cannotOpen, path, false, openError);
    }
    std::optional<TempFolderRefusal> refusal;
    if (fstat(fd, &info) != 0) {
        refusal = refused(TempFolderRefusal::cannotOpen, path, false, errno);
    } else if (!isOwnUser(info.st_uid)) {
        refusal = refused(TempFolderRefusal::notYours, path, false);
    } else if ((info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
        // Our own folder left readable by others (an older run, a umask) is closed up.
        refusal = refused(TempFolderRefusal::notPrivate, path, false, errno);
    }
    close(fd);
    return refusal;
}

// The shared temp folder is open to every user, so anyone can take our usual name there
// first (a folder of theirs, a link, a file). We never use what they made; instead we
// keep to a folder in the user's own cache, which every run finds again. The cache home
// is made if missing, private as XDG asks of it; it may be a link the user made, but it,
// and every folder on the way to it, must be safe from others, or they could swap our
// folder for one of theirs.
TempFolderResult cacheFolderInstead(const TempFolderRefusal& usual) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) return {std::nullopt, usual};
    const QByteArray cachePath = QFile::encodeName(QDir::cleanPath(cache));
    const OwnFolder cacheFolder = openOwnFolderPath(cachePath, true);
    if (cacheFolder.result != OwnFolder::own) return {std::nullopt, refusedOnTheWay(cacheFolder)};
    close(cacheFolder.fd);
    const QByteArray folder = cachePath + QByteArrayLiteral("/caselume-temp");
    if (const std::optional<TempFolderRefusal> refusal = makeSafe(folder)) return {std::nullopt, *refusal};
    return {QFile::decodeName(folder), {}};
}

} // namespace

TempFolderResult usePrivateTempFolder() {
    const QString path = folderPath();
    const std::optional<TempFolderRefusal> refusal = makeSafe(QFile::encodeName(path));
    if (!refusal) return {path, {}};
    // The runtime folder is the user's own: something wrong in it is not another user's
    // doing, and a stand-in there would hide the fault.
    if (haveRuntimeFolder()) return {std::nullopt, *refusal};
    return cacheFolderInstead(*refusal);
}

std::optional<QString> privateTempFolder() {
    return usePrivateTempFolder().folder;
}

TemporaryFileResult makeTemporaryFilePath(const QString& prefix) {
    const TempFolderResult folder = usePrivateTempFolder();
    if (!folder.folder) return {std::nullopt, folder.refusal};
    return {*folder.folder + QLatin1Char('/') + prefix +
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png"),
            {}};
}

std::optional<QString> temporaryFilePath(const QString& prefix) {
    return makeTemporaryFilePath(prefix).path;
}
