#include "platform/OwnFiles.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

QList<QByteArray> componentsOf(const QByteArray& path) {
    QList<QByteArray> components;
    for (const QByteArray& each : path.split('/'))
        if (!each.isEmpty() && each != ".") components << each;
    return components;
}

// Whether a folder or link with these facts may stand on the way to the user's files.
bool isSafeOnTheWay(const struct stat& info) {
    if (isOwnUser(info.st_uid)) return true;
    if (info.st_uid != 0) return false;
    // The system's: others may add to it only where they cannot take away what is ours.
    return S_ISLNK(info.st_mode) || !(info.st_mode & (S_IWGRP | S_IWOTH)) || (info.st_mode & S_ISVTX);
}

bool isReadOnly(int folder, const struct stat& info) {
    if (!(info.st_mode & S_IWUSR)) return true;
    struct statvfs disk {};
    return fstatvfs(folder, &disk) == 0 && (disk.f_flag & ST_RDONLY);
}

} // namespace

bool isOwnUser(uid_t uid) {
    return uid == geteuid();
}

OwnFolder openOwnFolderPath(const QByteArray& path, bool makeMissing) {
    OwnFolder result;
    if (!path.startsWith('/')) return result;
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto fail = [&](OwnFolder::Result why, const QByteArray& where) {
        if (folder >= 0) close(folder);
        result.result = why;
        result.where = where;
        return result;
    };
    // What is left to walk, each with the path to name it by: the components of a link's
    // target are named by the link.
    struct Step {
        QByteArray name;
        QByteArray shownAs;
    };
    QList<Step> steps;
    QByteArray shown;
    for (const QByteArray& component : componentsOf(path)) {
        shown += '/' + component;
        steps << Step{component, shown};
    }
    int links = 0;
    while (folder >= 0 && !steps.isEmpty()) {
        const Step step = steps.takeFirst();
        struct stat info {};
        if (fstatat(folder, step.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !makeMissing) return fail(OwnFolder::cannotOpen, step.shownAs);
            struct stat parent {};
            if (fstat(folder, &parent) != 0) return fail(OwnFolder::cannotOpen, step.shownAs);
            // Read-only by the owner's choice is read-only for root too.
            if (isReadOnly(folder, parent)) return fail(OwnFolder::readOnly, step.shownAs);
            if (mkdirat(folder, step.name.constData(), 0700) != 0 && errno != EEXIST)
                return fail(errno == EROFS ? OwnFolder::readOnly : OwnFolder::cannotOpen, step.shownAs);
            if (fstatat(folder, step.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return fail(OwnFolder::cannotOpen, step.shownAs);
        }
        if (!isSafeOnTheWay(info)) return fail(OwnFolder::notOwn, step.shownAs);
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t size = readlinkat(folder, step.name.constData(), target, sizeof target);
            if (++links > MAX_LINKS || size <= 0 || size >= ssize_t(sizeof target))
                return fail(OwnFolder::cannotOpen, step.shownAs);
            const QByteArray to(target, size);
            if (to.startsWith('/')) {
                close(folder);
                folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
            const QList<QByteArray> components = componentsOf(to);
            for (qsizetype n = components.size() - 1; n >= 0; --n)
                steps.prepend(Step{components[n], step.shownAs});
            continue;
        }
        if (!S_ISDIR(info.st_mode)) return fail(OwnFolder::cannotOpen, step.shownAs);
        const int next =
            openat(folder, step.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        struct stat opened {};
        // What was opened must be what was checked.
        if (next < 0 || fstat(next, &opened) != 0 || opened.st_ino != info.st_ino ||
            opened.st_dev != info.st_dev) {
            if (next >= 0) close(next);
            return fail(OwnFolder::cannotOpen, step.shownAs);
        }
        close(folder);
        folder = next;
    }
    if (folder < 0) return fail(OwnFolder::cannotOpen, path);
    result.result = OwnFolder::own;
    result.fd = folder;
    return result;
}

Ownership ownershipOf(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return Ownership::absent;
    if (S_ISLNK(info.st_mode) || !isOwnUser(info.st_uid)) return Ownership::notOwn;
    return Ownership::own;
}
