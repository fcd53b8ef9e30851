#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString folderPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/caselume");
    return QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/caselume-") + QString::number(geteuid());
}

// The folder's last component is opened without following a symbolic link, and the
// checks run on that open descriptor, so a link swapped in after mkdir is never trusted.
bool makeSafe(const QByteArray& path) {
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool safe = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    // Our own folder left readable by others (an older run, a umask): close it up.
    if (safe && (info.st_mode & 07777) != 0700) safe = fchmod(fd, 0700) == 0;
    close(fd);
    return safe;
}

} // namespace

std::optional<QString> privateTempFolder() {
    const QString path = folderPath();
    if (!makeSafe(QFile::encodeName(path))) return std::nullopt;
    return path;
}

std::optional<QString> temporaryFilePath(const QString& prefix) {
    const auto folder = privateTempFolder();
    if (!folder) return std::nullopt;
    return *folder + QLatin1Char('/') + prefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}
