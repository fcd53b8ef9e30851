#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/caselume, else
// <system temp>/caselume-<uid>; mode 0700 and owned by the user, so screen contents
// never land world-readable.
#include <QString>

#include <optional>

// The folder, created if needed; none when it cannot be made safe (wrong owner, not a
// directory, a symbolic link).
std::optional<QString> privateTempFolder();

// "<folder>/<prefix><UUID>.png" with a fresh upper-case UUID; none without a folder.
std::optional<QString> temporaryFilePath(const QString& prefix);
