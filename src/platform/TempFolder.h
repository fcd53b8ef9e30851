#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/caselume, else
// <system temp>/caselume-<uid>; mode 0700 and owned by the user, so screen contents
// never land world-readable.
#include <QString>

#include <optional>

// The folder, created if needed. When the per-user name in the system temp is taken by
// something unsafe (another owner, not a directory, a symbolic link), a fresh private
// folder "<name>-XXXXXX" stands in for it for the rest of the run; in the runtime folder
// that is refused instead (none).
std::optional<QString> privateTempFolder();

// "<folder>/<prefix><UUID>.png" with a fresh upper-case UUID; none without a folder.
std::optional<QString> temporaryFilePath(const QString& prefix);
