#pragma once
// The user settings that every subsystem reads: their keys, the default output folder
// rule, and each setting read from the store at each use. Main thread.
#include <QString>

class Settings;
struct Platform;

namespace settingskeys {
inline const QString autoCopyCaptures = QStringLiteral("autoCopyCaptures");
inline const QString askWhereToSave = QStringLiteral("askWhereToSave");
inline const QString lastSaveDirectory = QStringLiteral("lastSaveDirectory");
inline const QString globalHotkeyEnabled = QStringLiteral("globalHotkeyEnabled");
inline const QString watchScreenshots = QStringLiteral("watchScreenshots");
} // namespace settingskeys

// Where outputs go by default, wherever the program itself lives: "<Pictures>/Caselume",
// `picturesPath` being the user's XDG Pictures folder. Made when first written to.
QString defaultOutputFolder(const QString& picturesPath);

// "Show Screenshots"' folder: defaultOutputFolder for this program and user.
QString screenshotsDirectory(const Platform& platform);
// Where saves and framing runs go: the stored folder, else screenshotsDirectory.
QString lastSaveDirectory(const Platform& platform);
void setLastSaveDirectory(Settings& settings, const QString& folder);
// Both on until a value is stored.
bool autoCopyCaptures(const Settings& settings);
bool askWhereToSave(const Settings& settings);
