// The settings commands of the menu and the status flash.
#include "capture/CaptureMessages.h"
#include "core/AppSettings.h"
#include "platform/Desktop.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

QString AppDelegate::screenshotsDirectory() const {
    return ::screenshotsDirectory(platform_);
}

QString AppDelegate::lastSaveDirectory() const {
    return ::lastSaveDirectory(platform_);
}

void AppDelegate::setLastSaveDirectory(const QString& folder) {
    ::setLastSaveDirectory(settings(), folder);
}

bool AppDelegate::autoCopyCaptures() const {
    return ::autoCopyCaptures(settings());
}

void AppDelegate::setAutoCopyCaptures(bool on) {
    settings().setBoolean(settingskeys::autoCopyCaptures, on);
}

bool AppDelegate::askWhereToSave() const {
    return ::askWhereToSave(settings());
}

void AppDelegate::setAskWhereToSave(bool on) {
    settings().setBoolean(settingskeys::askWhereToSave, on);
}

void AppDelegate::toggleAutoCopyCaptures(QAction* sender) {
    setAutoCopyCaptures(!autoCopyCaptures());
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
    if (platform_.desktop && !platform_.desktop->openUrl(QUrl::fromLocalFile(folder)))
        flash(OPEN_FOLDER_FAILED_MESSAGE);
}

void AppDelegate::flash(const QString& message) {
    if (!sizeLabel) return;
    sizeLabel->setText(message);
    // Restores are never cancelled: an earlier flash's restore also clears a later
    // message. The controller as context drops the restore when it is gone.
    QTimer::singleShot(2500, Qt::PreciseTimer, this, [this] { updateSizeLabel(); });
}
