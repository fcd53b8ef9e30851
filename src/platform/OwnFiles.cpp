#include "platform/OwnFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isOwnUser(uid_t uid) {
    return uid == geteuid();
}

int openOwnFolder(const QByteArray& path, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    const int fd = open(path.constData(), flags);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && isOwnUser(info.st_uid)) return fd;
    close(fd);
    return -1;
}

Ownership ownershipOf(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return Ownership::absent;
    if (S_ISLNK(info.st_mode) || !isOwnUser(info.st_uid)) return Ownership::notOwn;
    return Ownership::own;
}
