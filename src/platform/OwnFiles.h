#pragma once
// Checks that a folder or file is the user's own before anything of theirs is put in it:
// owned by the user this process runs as, and not reached through a symbolic link that
// someone else could point elsewhere. Each check runs on an open descriptor, so what is
// checked is what is used even if a name is swapped in between.
#include <QByteArray>

#include <sys/types.h>

// Whether `uid` is the user this process runs as.
bool isOwnUser(uid_t uid);

// Opens the folder at `path` (read-only, close-on-exec) when it is a folder owned by the
// user; -1 otherwise. With `followLink`, a last component that is a symbolic link is
// followed and the folder it leads to must be the user's; without, such a link is
// refused. The caller closes what it gets.
int openOwnFolder(const QByteArray& path, bool followLink);

enum class Ownership {
    absent,
    own,
    // A symbolic link, or something owned by another user.
    notOwn,
};

// Whether what is at `path` itself (a link is not followed) belongs to the user.
Ownership ownershipOf(const QByteArray& path);
