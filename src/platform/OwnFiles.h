#pragma once
// Checks that a folder or file is the user's own before anything of theirs is put in it:
// owned by the user this process runs as, and not reached through a symbolic link that
// someone else could point elsewhere. Each check runs on an open descriptor, so what is
// checked is what is used even if a name is swapped in between.
#include <QByteArray>

#include <sys/types.h>

// Whether `uid` is the user this process runs as.
bool isOwnUser(uid_t uid);

// A folder reached by openOwnFolderPath.
struct OwnFolder {
    enum Result {
        // `fd` is the folder, open read-only; the caller closes it.
        own,
        // `where` (a folder on the way, a link, or the folder itself) belongs to another
        // user, or is open to others who could swap what lies below it.
        notOwn,
        // `where` is missing and cannot be made: the folder it goes in is read-only (its
        // owner took the right to write, or its disk is mounted read-only).
        readOnly,
        // `where` is not a folder, or cannot be opened or made for another reason.
        cannotOpen,
    };
    Result result = cannotOpen;
    int fd = -1;
    QByteArray where;
};

// Opens the folder at the absolute `path`, one folder at a time from the root down, so
// that no folder on the way can be swapped by someone else: each must be the user's own
// or the system's (root's, and then not open to others' writes unless only owners may
// remove its entries, as in /tmp). A symbolic link on the way (one the user or the system
// made) is followed, and what it leads to is checked the same way, so a data folder that
// is a link to the user's own folder elsewhere is fine, and one that leads into another
// user's folder is not. With `makeMissing`, the folders missing on the way are made,
// mode 0700; the modes of folders that were there are never changed, and nothing is made
// in a folder whose owner made it read-only.
OwnFolder openOwnFolderPath(const QByteArray& path, bool makeMissing);

enum class Ownership {
    absent,
    own,
    // A symbolic link, or something owned by another user.
    notOwn,
};

// Whether what is at `path` itself (a link is not followed) belongs to the user.
Ownership ownershipOf(const QByteArray& path);
