#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/caselume, else
// <system temp>/caselume-<uid>; mode 0700 and owned by the user, so screen contents
// never land world-readable.
#include <QString>

#include <optional>

// The folder, created if needed; the same one for every run of the user, so that one
// instance meets the next there and a launch sweeps what an earlier run left. When the
// per-user name in the system temp is taken by something unsafe (another owner, not a
// directory, a symbolic link), "<cache home>/caselume-temp" stands in for it; in the
// runtime folder, or when the stand-in is unsafe too, that is refused instead (none).
std::optional<QString> privateTempFolder();

// "<folder>/<prefix><UUID>.png" with a fresh upper-case UUID; none without a folder.
std::optional<QString> temporaryFilePath(const QString& prefix);
