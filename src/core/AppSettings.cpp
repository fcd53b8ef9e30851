/*
 * Turns missing settings into defaults: the save folder falls back from the stored one to one
 * built on the Pictures path, and the two switches fall back to on.
 */
#include "core/AppSettings.h"

#include "platform/Platform.h"
#include "platform/Settings.h"

#include <QDir>

namespace {

// A setting that is on by default reads as on until a value is stored.
bool onByDefault(const Settings& settings, const QString& key) {
    if (!settings.contains(key)) return true;
    // A stored value that does not read as a boolean counts as off; only a missing key gives the
    // default.
    return settings.boolean(key).value_or(false);
}

} // namespace

QString defaultOutputFolder(const QString& picturesPath) {
    return QDir::cleanPath(picturesPath + QStringLiteral("/Caselume"));
}

QString screenshotsDirectory(const Platform& platform) {
    // With an empty path left as it is, the result would be "/Caselume" at the file system root.
    const QString pictures = platform.picturesPath.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures")
                                                             : platform.picturesPath;
    return defaultOutputFolder(pictures);
}

QString lastSaveDirectory(const Platform& platform) {
    return platform.settings->text(settingskeys::lastSaveDirectory).value_or(screenshotsDirectory(platform));
}

void setLastSaveDirectory(Settings& settings, const QString& folder) {
    settings.setText(settingskeys::lastSaveDirectory, QDir::cleanPath(folder));
}

bool autoCopyCaptures(const Settings& settings) {
    return onByDefault(settings, settingskeys::autoCopyCaptures);
}

bool askWhereToSave(const Settings& settings) {
    return onByDefault(settings, settingskeys::askWhereToSave);
}
