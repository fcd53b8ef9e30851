#include "capture/ScreenshotWatchControl.h"

#include "capture/PreviewSession.h"
#include "capture/ScreenshotWatch.h"
#include "core/AppSettings.h"
#include "core/CaptureFiles.h"
#include "core/CaptureRecords.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "platform/ImageFile.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/TempFolder.h"
#include "style/CaptureError.h"
#include "style/MockupPipeline.h"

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

ScreenshotWatchControl::ScreenshotWatchControl(FeatureContext& context, PreviewSession& preview,
                                               QObject* parent)
    : QObject(parent)
    , context_(context)
    , preview_(preview)
    , screenshotWatchStart_(QDateTime::currentDateTime()) {}

bool ScreenshotWatchControl::watchScreenshots() const {
    return context_.settings.boolean(settingskeys::watchScreenshots).value_or(false);
}

void ScreenshotWatchControl::setWatchScreenshots(bool on) {
    context_.settings.setBoolean(settingskeys::watchScreenshots, on);
}

bool ScreenshotWatchControl::startScreenshotWatch() {
    stopScreenshotWatch();
    auto* watcher = new ScreenshotWatcher(this);
    if (const std::optional<QString> failure = watcher->start(context_.platform.screenshotFolders)) {
        delete watcher;
        // At launch the bar does not exist yet: the message waits for it.
        if (context_.frameWindow.frameWindow())
            context_.frameWindow.flash(*failure);
        else
            QTimer::singleShot(0, this, [this, message = *failure] { context_.frameWindow.flash(message); });
        return false;
    }
    connect(watcher, &ScreenshotWatcher::screenshotsAdded, this,
            &ScreenshotWatchControl::screenshotQueryUpdated);
    screenshotWatchStart_ = QDateTime::currentDateTime();
    screenshotQuery_ = watcher;
    return true;
}

void ScreenshotWatchControl::stopScreenshotWatch() {
    if (!screenshotQuery_) return;
    delete screenshotQuery_;
    screenshotQuery_ = nullptr;
}

void ScreenshotWatchControl::toggleWatchScreenshots(QAction* sender) {
    setWatchScreenshots(!watchScreenshots());
    const bool on = watchScreenshots();
    if (sender) sender->setChecked(on);
    if (!on) {
        stopScreenshotWatch();
        context_.frameWindow.flash(WATCH_OFF_MESSAGE);
    } else if (startScreenshotWatch()) {
        context_.frameWindow.flash(WATCH_ON_MESSAGE);
    }
}

void ScreenshotWatchControl::screenshotQueryUpdated(const QList<AddedScreenshot>& added) {
    if (!watchScreenshots()) return;
    // What Caselume saved itself is in the history by the time its write is reported.
    QSet<QString> ownOutputs;
    for (const CaptureRecord& record : captureHistory(context_.settings))
        ownOutputs.insert(comparablePath(record.path));
    QList<AddedScreenshot> screenshots;
    for (const AddedScreenshot& item : added)
        if (!ownOutputs.contains(comparablePath(item.path))) screenshots.append(item);
    const std::optional<QString> newest = newestNewScreenshot(
        screenshots, seenScreenshotPaths_, screenshotWatchStart_, QDateTime::currentDateTime());
    if (!newest) return;
    QTimer::singleShot(0, this, [this, path = *newest] { openScreenshotForRestyle(path); });
}

void ScreenshotWatchControl::openScreenshotForRestyle(const QString& screenshotPath) {
    if (!ScreenshotWatcher::isStillImageName(screenshotPath)) return;
    if (preview_.previewWindow()) {
        context_.frameWindow.flash(SCREENSHOT_SKIPPED_MESSAGE);
        return;
    }
    std::optional<QString> pending;
    try {
        // Only a regular file is copied: a FIFO put in its place would block the copy.
        const QFileInfo file(screenshotPath);
        if (file.isSymLink() || !file.isFile()) throw CaptureError::unreadableImage();
        const std::optional<QString> previousSource = context_.lastCapture.lastSourceURL;
        if (!context_.lastCapture.retainRawSource(screenshotPath) || !context_.lastCapture.lastSourceURL ||
            context_.lastCapture.lastSourceURL == previousSource)
            throw CaptureError::unreadableImage();
        const QString rawSource = *context_.lastCapture.lastSourceURL;
        pending = temporaryFilePath(PENDING_TEMP_PREFIX);
        if (!pending) throw CaptureError::cannotSaveImage();
        createPhoneMockup(rawSource, *pending, context_.style);
        const std::optional<QImage> image = readImageFile(*pending);
        if (!image) throw CaptureError::unreadableImage();

        preview_.showCapturePreview({.image = *image,
                                     .sourceURL = rawSource,
                                     .pendingMockupURL = *pending,
                                     .pendingFileName = restyledFileName(screenshotPath)});
    } catch (const CaptureError&) {
        // A pending file that was written but cannot be shown would otherwise lie
        // in the temporary folder until the next launch.
        if (pending) removeTemporaryFile(*pending);
        context_.frameWindow.flash(SCREENSHOT_FAILED_MESSAGE);
    }
}

void ScreenshotWatchControl::registerCommands(CommandTable& table) {
    table.add(MenuRow::frameNewScreenshots,
              {.title = QStringLiteral("Frame New Screenshots"),
               .handler = [this](QAction* item) { toggleWatchScreenshots(item); },
               .checkable = true,
               .checked = watchScreenshots(),
               .toolTip = QStringLiteral(
                   "When on, every new screenshot opens here so you can pick a size and background"),
               .keptIn = &watchScreenshotsMenuItem_});
}
