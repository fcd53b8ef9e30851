#pragma once
// The user settings of the shell: their keys and the default output folder rule.
#include <QString>

namespace settingskeys {
inline const QString autoCopyCaptures = QStringLiteral("autoCopyCaptures");
inline const QString askWhereToSave = QStringLiteral("askWhereToSave");
inline const QString lastSaveDirectory = QStringLiteral("lastSaveDirectory");
inline const QString globalHotkeyEnabled = QStringLiteral("globalHotkeyEnabled");
inline const QString watchScreenshots = QStringLiteral("watchScreenshots");
} // namespace settingskeys

// Where outputs go by default: "<Pictures>/Caselume" for an installed program (its
// folder under /usr or /opt, or not writable), else "Screenshots" beside the program.
QString defaultOutputFolder(const QString& applicationDir, bool applicationDirWritable,
                            const QString& picturesPath);
