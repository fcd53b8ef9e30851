#include "platform/TempFolder.h"

#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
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

// Every folder on the way must be safe from other users; the folder's own name is
// opened without following a symbolic link, and the checks run on that open descriptor,
// so a link swapped in after mkdir is never trusted.
bool makeSafe(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const OwnFolder parent = openOwnFolderPath(path.left(qMax<qsizetype>(slash, 1)), false);
    if (parent.result != OwnFolder::own) return false;
    const QByteArray name = path.mid(slash + 1);
    const bool made = mkdirat(parent.fd, name.constData(), 0700) == 0 || errno == EEXIST;
    const int fd =
        made ? openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW) : -1;
    close(parent.fd);
    if (fd < 0) return false;
    struct stat info {};
    // Our own folder left readable by others (an older run, a umask): close it up.
    const bool safe = fstat(fd, &info) == 0 && isOwnUser(info.st_uid) &&
                      ((info.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    return safe;
}

// The shared temp folder is open to every user, so anyone can take our usual name there
// first (a folder of theirs, a link, a file). We never use what they made; instead we
// keep to a folder in the user's own cache, which every run finds again. The cache home
// is made if missing, private as XDG asks of it; it may be a link the user made, but it,
// and every folder on the way to it, must be safe from others, or they could swap our
// folder for one of theirs.
std::optional<QString> cacheFolderInstead() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) return std::nullopt;
    const QByteArray cachePath = QFile::encodeName(QDir::cleanPath(cache));
    const OwnFolder cacheFolder = openOwnFolderPath(cachePath, true);
    if (cacheFolder.result != OwnFolder::own) return std::nullopt;
    close(cacheFolder.fd);
    const QByteArray folder = cachePath + QByteArrayLiteral("/caselume-temp");
    if (!makeSafe(folder)) return std::nullopt;
    return QFile::decodeName(folder);
}

} // namespace

std::optional<QString> privateTempFolder() {
    const QString path = folderPath();
    if (makeSafe(QFile::encodeName(path))) return path;
    // The runtime folder is the user's own: something wrong in it is not another user's
    // doing, and a stand-in there would hide the fault.
    if (haveRuntimeFolder()) return std::nullopt;
    return cacheFolderInstead();
}

std::optional<QString> temporaryFilePath(const QString& prefix) {
    const auto folder = privateTempFolder();
    if (!folder) return std::nullopt;
    return *folder + QLatin1Char('/') + prefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}
