// "Frame New Screenshots": watching the screenshot folders and opening each new
// screenshot, framed, in a restylable preview.
#include "capture/ScreenshotWatch.h"
#include "core/CaptureFiles.h"
#include "core/CaptureRecords.h"
#include "platform/ImageFile.h"
#include "platform/Settings.h"
#include "platform/TempFolder.h"
#include "shell/AppDelegate.h"
#include "shell/AppSettings.h"
#include "style/CaptureError.h"
#include "style/MockupRenderer.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {

const QString WATCH_ON_MESSAGE = QStringLiteral("On: new screenshots open here");
const QString WATCH_OFF_MESSAGE = QStringLiteral("Off: screenshots left alone");
const QString SCREENSHOT_SKIPPED_MESSAGE =
    QStringLiteral("New screenshot skipped — finish the open preview first");
const QString SCREENSHOT_FAILED_MESSAGE = QStringLiteral("Couldn't open that screenshot");

// A path with its links resolved where it exists, so two spellings of one file match.
QString comparablePath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

bool AppDelegate::watchScreenshots() const {
    return settings().boolean(settingskeys::watchScreenshots).value_or(false);
}

void AppDelegate::setWatchScreenshots(bool on) {
    settings().setBoolean(settingskeys::watchScreenshots, on);
}

bool AppDelegate::startScreenshotWatch() {
    stopScreenshotWatch();
    auto* watcher = new ScreenshotWatcher(this);
    if (const std::optional<QString> failure = watcher->start(platform_.screenshotFolders)) {
        delete watcher;
        // At launch the bar does not exist yet: the message waits for it.
        if (sizeLabel)
            flash(*failure);
        else
            QTimer::singleShot(0, this, [this, message = *failure] { flash(message); });
        return false;
    }
    connect(watcher, &ScreenshotWatcher::screenshotsAdded, this, &AppDelegate::screenshotQueryUpdated);
    screenshotWatchStart = QDateTime::currentDateTime();
    screenshotQuery = watcher;
    return true;
}

void AppDelegate::stopScreenshotWatch() {
    if (!screenshotQuery) return;
    delete screenshotQuery;
    screenshotQuery = nullptr;
}

void AppDelegate::toggleWatchScreenshots(QAction* sender) {
    setWatchScreenshots(!watchScreenshots());
    const bool on = watchScreenshots();
    if (sender) sender->setChecked(on);
    if (!on) {
        stopScreenshotWatch();
        flash(WATCH_OFF_MESSAGE);
    } else if (startScreenshotWatch()) {
        flash(WATCH_ON_MESSAGE);
    }
}

void AppDelegate::screenshotQueryUpdated(const QList<AddedScreenshot>& added) {
    if (!watchScreenshots()) return;
    // What Caselume saved itself is in the history by the time its write is reported.
    QSet<QString> ownOutputs;
    for (const CaptureRecord& record : captureHistory(settings()))
        ownOutputs.insert(comparablePath(record.path));
    QList<AddedScreenshot> screenshots;
    for (const AddedScreenshot& item : added)
        if (!ownOutputs.contains(comparablePath(item.path))) screenshots.append(item);
    const std::optional<QString> newest = newestNewScreenshot(
        screenshots, seenScreenshotPaths, screenshotWatchStart, QDateTime::currentDateTime());
    if (!newest) return;
    QTimer::singleShot(0, this, [this, path = *newest] { openScreenshotForRestyle(path); });
}

void AppDelegate::openScreenshotForRestyle(const QString& screenshotPath) {
    if (!ScreenshotWatcher::isStillImageName(screenshotPath)) return;
    if (previewWindow) {
        flash(SCREENSHOT_SKIPPED_MESSAGE);
        return;
    }
    std::optional<QString> pending;
    try {
        // Only a regular file is copied: a FIFO put in its place would block the copy.
        const QFileInfo file(screenshotPath);
        if (file.isSymLink() || !file.isFile()) throw CaptureError::unreadableImage();
        const std::optional<QString> previousSource = lastCapture_.lastSourceURL;
        if (!retainRawSource(screenshotPath) || !lastCapture_.lastSourceURL ||
            lastCapture_.lastSourceURL == previousSource)
            throw CaptureError::unreadableImage();
        const QString rawSource = *lastCapture_.lastSourceURL;
        pending = temporaryFilePath(PENDING_TEMP_PREFIX);
        if (!pending) throw CaptureError::cannotSaveImage();
        createPhoneMockup(rawSource, *pending, style);
        const std::optional<QImage> image = readImageFile(*pending);
        if (!image) throw CaptureError::unreadableImage();

        showCapturePreview(*image, rawSource);
        pendingMockupURL = *pending;
        pendingFileName = restyledFileName(screenshotPath);
    } catch (const CaptureError&) {
        // A pending file that was written but cannot be shown would otherwise lie
        // in the temporary folder until the next launch.
        if (pending) removeTemporaryFile(*pending);
        flash(SCREENSHOT_FAILED_MESSAGE);
    }
}
