#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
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

// The shared temp folder is open to every user, so anyone can take our usual name there
// first (a folder of theirs, a link, a file). We never use what they made; instead
// the process makes a fresh folder of its own under a random name and keeps to it, so
// files it put there are found again for as long as it runs.
std::optional<QString> freshFolderInstead(const QString& taken) {
    static std::mutex guard;
    static QString takenName;
    static QString fresh;
    const std::lock_guard lock(guard);
    if (takenName == taken && !fresh.isEmpty() && makeSafe(QFile::encodeName(fresh))) return fresh;
    // mkdtemp makes the folder with mode 0700, failing rather than reusing anything there.
    QByteArray pattern = QFile::encodeName(taken) + QByteArrayLiteral("-XXXXXX");
    if (!mkdtemp(pattern.data()) || !makeSafe(pattern)) return std::nullopt;
    takenName = taken;
    fresh = QFile::decodeName(pattern);
    return fresh;
}

} // namespace

std::optional<QString> privateTempFolder() {
    const QString path = folderPath();
    if (makeSafe(QFile::encodeName(path))) return path;
    // The runtime folder is the user's own: something wrong in it is not another user's
    // doing, and a stand-in there would hide the fault.
    if (haveRuntimeFolder()) return std::nullopt;
    return freshFolderInstead(path);
}

std::optional<QString> temporaryFilePath(const QString& prefix) {
    const auto folder = privateTempFolder();
    if (!folder) return std::nullopt;
    return *folder + QLatin1Char('/') + prefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}
