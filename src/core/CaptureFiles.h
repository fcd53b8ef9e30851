#pragma once
// The files of the capture road and the preview: the private temporary files and the
// saved copy in the user's folder.
#include <QString>

#include <optional>

// Prefixes of the temporary files, each followed by a fresh upper-case UUID and ".png".
inline const QString CAPTURE_TEMP_PREFIX = QStringLiteral("mockup-capture-");         // the raw region grab
inline const QString WINDOW_TEMP_PREFIX = QStringLiteral("mockup-window-");           // the raw window grab
inline const QString FINAL_TEMP_PREFIX = QStringLiteral("mockup-final-");             // the composed mockup
inline const QString PENDING_TEMP_PREFIX = QStringLiteral("mockup-pending-");         // the preview's copy
inline const QString LAST_SOURCE_TEMP_PREFIX = QStringLiteral("mockup-last-source-"); // the kept raw source

// Whether `path` is one of our own kept raw-source copies: a "mockup-last-source-" file
// directly in `tempFolder`. A user's own file (an imported screenshot) never is.
bool isOwnRawSourceCopy(const QString& path, const QString& tempFolder);

// Keeps a private copy of the raw image `source` at `copyPath` (a fresh
// "mockup-last-source-" file in the temporary folder) and returns it as the new last
// source, removing `previous` when it is an own copy in that folder. When the copy
// fails: none, the partial copy gone, `previous` untouched.
std::optional<QString> keepRawSourceCopy(const QString& source, const QString& copyPath,
                                         const std::optional<QString>& previous);

// Deletes every "mockup-pending-" and "mockup-last-source-" entry directly in
// `tempFolder`, ignoring failures; touches nothing else. Run at start-up: the last
// source lives in memory only, so a kept copy from an earlier run (or a crash) is stale.
// A folder that cannot be listed is left alone.
void sweepStalePendingTemps(const QString& tempFolder);

// Copies the pending file to `target`: creates the target's folder with its missing
// parents, writes the copy beside the target and renames it into place. An existing
// file at `target` is replaced only with `replaceExisting` (the save panel asked);
// otherwise the save fails rather than overwrite it. The copy gets the mode the umask
// gives a new file. Returns whether the copy is in place; on failure no partial file is
// left.
bool saveCopy(const QString& pendingPath, const QString& target, bool replaceExisting);

// Removes a temporary file, ignoring failure.
void removeTemporaryFile(const QString& path);
