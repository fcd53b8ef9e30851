/*
 * Reads and writes the shell's stored choices and works out where outputs go. Each getter asks the
 * settings afresh and falls back to a default while nothing is stored, so no copy here can go
 * stale. The toggles store the opposite value, then show the result in the menu item and as a
 * short message in the size label.
 */
#include "shell/AppSettings.h"

#include "platform/Desktop.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace {

// The slash keeps whole folder names apart: "/usr/bin" is under "/usr", but "/usrlocal" is not.
// `root` must come without a trailing slash.
bool isUnder(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// A setting that is on by default reads as on until a value is stored.
bool onByDefault(const Settings& settings, const QString& key) {
    // Only a missing key counts as on; a stored value that yields no boolean reads as off.
    if (!settings.contains(key)) return true;
    return settings.boolean(key).value_or(false);
}

} // namespace

QString defaultOutputFolder(const QString& applicationDir, bool applicationDirWritable,
                            const QString& picturesPath) {
    // Cleaned before the tests, so "/srv/../usr/bin" is judged as "/usr/bin" and goes to the
    // pictures folder. A writable "/srv/app/" gives "/srv/app/Screenshots".
    const QString dir = QDir::cleanPath(applicationDir);
    if (isUnder(dir, QStringLiteral("/usr")) || isUnder(dir, QStringLiteral("/opt")) ||
        !applicationDirWritable)
        return QDir::cleanPath(picturesPath + QStringLiteral("/Caselume"));
    return QDir::cleanPath(dir + QStringLiteral("/Screenshots"));
}

QString AppDelegate::screenshotsDirectory() const {
    const QString pictures = platform_.picturesPath.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures")
                                                              : platform_.picturesPath;
    // Writability is looked up on each call, so the answer can change during a run if the folder's
    // permissions do.
    return defaultOutputFolder(platform_.applicationDirPath,
                               QFileInfo(platform_.applicationDirPath).isWritable(), pictures);
}

QString AppDelegate::lastSaveDirectory() const {
    // A stored folder is returned without checking that it still exists.
    return settings().text(settingskeys::lastSaveDirectory).value_or(screenshotsDirectory());
}

void AppDelegate::setLastSaveDirectory(const QString& folder) {
    settings().setText(settingskeys::lastSaveDirectory, QDir::cleanPath(folder));
}

bool AppDelegate::autoCopyCaptures() const {
    return onByDefault(settings(), settingskeys::autoCopyCaptures);
}

void AppDelegate::setAutoCopyCaptures(bool on) {
    settings().setBoolean(settingskeys::autoCopyCaptures, on);
}

bool AppDelegate::askWhereToSave() const {
    return onByDefault(settings(), settingskeys::askWhereToSave);
}

void AppDelegate::setAskWhereToSave(bool on) {
    settings().setBoolean(settingskeys::askWhereToSave, on);
}

void AppDelegate::toggleAutoCopyCaptures(QAction* sender) {
    // Negates the value in effect, default included: with nothing stored, the first toggle stores
    // off.
    setAutoCopyCaptures(!autoCopyCaptures());
    // Read back, so the check mark and the message show what the settings now give.
    const bool on = autoCopyCaptures();
    if (sender) sender->setChecked(on);
    flash(on ? QStringLiteral("Captures will copy to clipboard")
             : QStringLiteral("Captures will NOT copy to clipboard"));
}

void AppDelegate::toggleAskWhereToSave(QAction* sender) {
    setAskWhereToSave(!askWhereToSave());
    const bool on = askWhereToSave();
    if (sender) sender->setChecked(on);
    flash(on ? QStringLiteral("Will ask where to save") : QStringLiteral("Saving to last folder"));
}

void AppDelegate::showScreenshots() {
    const QString folder = screenshotsDirectory();
    QDir().mkpath(folder); // a failure shows in the file browser, not here
    if (platform_.desktop) platform_.desktop->openUrl(QUrl::fromLocalFile(folder));
}

void AppDelegate::flash(const QString& message) {
    if (!sizeLabel) return;
    sizeLabel->setText(message);
    // Restores are never cancelled: an earlier flash's restore also clears a later
    // message. The controller as context drops the restore when it is gone.
    QTimer::singleShot(2500, Qt::PreciseTimer, this, [this] { updateSizeLabel(); });
}
