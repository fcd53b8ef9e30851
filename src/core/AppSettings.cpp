#include "core/AppSettings.h"

#include "platform/Platform.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isUnder(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// A setting that is on by default reads as on until a value is stored.
bool onByDefault(const Settings& settings, const QString& key) {
    if (!settings.contains(key)) return true;
    return settings.boolean(key).value_or(false);
}

} // namespace

QString defaultOutputFolder(const QString& applicationDir, bool applicationDirWritable,
                            const QString& picturesPath) {
    const QString dir = QDir::cleanPath(applicationDir);
    if (isUnder(dir, QStringLiteral("/usr")) || isUnder(dir, QStringLiteral("/opt")) ||
        !applicationDirWritable)
        return QDir::cleanPath(picturesPath + QStringLiteral("/Caselume"));
    return QDir::cleanPath(dir + QStringLiteral("/Screenshots"));
}

QString screenshotsDirectory(const Platform& platform) {
    const QString pictures = platform.picturesPath.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures")
                                                             : platform.picturesPath;
    return defaultOutputFolder(platform.applicationDirPath, QFileInfo(platform.applicationDirPath).isWritable(),
                               pictures);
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
