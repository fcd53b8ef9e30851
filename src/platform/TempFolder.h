#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/caselume, else
// <system temp>/caselume-<uid>; mode 0700 and owned by the user, so screen contents
// never land world-readable.
#include <QString>

#include <optional>

// Why the private folder could not be used.
struct TempFolderRefusal {
    enum Reason {
        // Another user's, or open to others who could swap what lies in it.
        notYours,
        // A symbolic link stands in its place.
        link,
        // Something other than a folder stands in its place.
        notFolder,
        // It is missing and cannot be made (`detail` says why).
        cannotCreate,
        // It cannot be opened (`detail` may say why).
        cannotOpen,
        // Missing.
        missing,
        // Others may read it and its mode cannot be made private (`detail` says why).
        notPrivate,
    };
    Reason reason = cannotOpen;
    // The folder at fault: the private folder itself, or a folder on the way to it.
    QString folder;
    // Whether `folder` is on the way to the private folder rather than the folder itself.
    bool onTheWay = false;
    // The system's words, where it gave any.
    QString detail;
};

// The private folder, or why none could be used.
struct TempFolderResult {
    std::optional<QString> folder;
    TempFolderRefusal refusal;
};
TempFolderResult usePrivateTempFolder();

// The folder, created if needed; the same one for every run of the user, so that one
// instance meets the next there and a launch sweeps what an earlier run left. When the
// per-user name in the system temp is taken by something unsafe (another owner, not a
// directory, a symbolic link), "<cache home>/caselume-temp" stands in for it; in the
// runtime folder, or when the stand-in is unsafe too, that is refused instead (none).
std::optional<QString> privateTempFolder();

// "<folder>/<prefix><UUID>.png" with a fresh upper-case UUID; none without a folder.
std::optional<QString> temporaryFilePath(const QString& prefix);

// The same path, or why the folder could not be used.
struct TemporaryFileResult {
    std::optional<QString> path;
    TempFolderRefusal refusal;
};
TemporaryFileResult makeTemporaryFilePath(const QString& prefix);
