// The capture road: Capture grabs the screen under the phone's screen area, Capture
// Front Window grabs another program's window; both compose the grab into a mockup and
// open the preview on a pending copy. Also the two capture records. Main thread.
#include "capture/CaptureMessages.h"
#include "capture/CaptureRegion.h"
#include "capture/OutputNames.h"
#include "capture/PreviewWindow.h"
#include "core/CaptureFiles.h"
#include "core/CaptureRecords.h"
#include "core/ScreenCoordinates.h"
#include "platform/ImageFile.h"
#include "platform/Panels.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Sound.h"
#include "platform/TempFolder.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"
#include "style/CaptureError.h"
#include "style/MockupRenderer.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace {

// The frame window stays hidden this long before the grab, so that it is off the
// screen by then.
constexpr int GRAB_DELAY_MS = 400;

const QString CAPTURE_SOUND = QStringLiteral("Glass");

// A failure whose description is the system's own words (a tool that cannot start, a
// copy that fails), reported as it stands.
class SystemError : public std::runtime_error {
  public:
    explicit SystemError(const QString& description)
        : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

QString captureOutputName() {
    return QStringLiteral("iPhone Mockup ") + outputDateStamp(QDateTime::currentDateTime()) +
           QStringLiteral(".png");
}

QString freshTemporaryFile(const QString& prefix) {
    const std::optional<QString> path = temporaryFilePath(prefix);
    if (!path) throw SystemError(QStringLiteral("The private temporary folder could not be used."));
    return *path;
}

// Key window of the application, in front of other programs' windows.
void bringToFront(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void AppDelegate::capture() {
    if (grabPending || contentSelectionWindow || !window || !phoneView) return;
    if (!platform_.screenAccess || !platform_.screenAccess->isGranted()) {
        if (platform_.screenAccess) platform_.screenAccess->request();
        flash(NO_SCREEN_ACCESS_MESSAGE);
        return;
    }
    const QScreen* firstScreen = QGuiApplication::primaryScreen();
    if (!firstScreen) return;
    const Rect screenArea = phoneView->globalScreenRect();
    const double firstScreenHeight = globalSpaceHeight();
    const QScreen* screen = window->screen() ? window->screen() : firstScreen;
    const double scale = screen->devicePixelRatio();

    grabPending = true;
    window->hide();
    QTimer::singleShot(GRAB_DELAY_MS, this, [this, screenArea, firstScreenHeight, scale] {
        grabScreenArea(screenArea, firstScreenHeight, scale);
    });
}

void AppDelegate::grabScreenArea(const Rect& screenArea, double firstScreenHeight, double scale) {
    const auto endPending = qScopeGuard([this] { grabPending = false; });
    const QRectF area(screenArea.x, screenArea.y, screenArea.width, screenArea.height);
    // The tool works in X pixels; the user is told the region in points.
    const QRect pixels = captureRegion(area, firstScreenHeight, scale);
    const QString region = regionString(captureRegion(area, firstScreenHeight));

    std::optional<QString> rawGrab;
    // Only after the alert is dismissed, so the grab is there while the user reads it.
    const auto removeRawGrab = qScopeGuard([&] {
        if (rawGrab) removeTemporaryFile(*rawGrab);
    });
    QString failure;
    try {
        rawGrab = freshTemporaryFile(CAPTURE_TEMP_PREFIX);
        const QString outputName = captureOutputName();
        const GrabResult grab = platform_.screenGrabber->grabRegion(pixels, *rawGrab);
        if (grab.outcome == GrabResult::Outcome::notStarted) throw SystemError(grab.message);
        if (!grab.grabbed()) throw CaptureError::screenCapture(grabFailureMessage(grab.message, region));
        openCapturedMockup(*rawGrab, outputName);
        return;
    } catch (const CaptureError& error) {
        failure = error.errorDescription();
    } catch (const SystemError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    bringToFront(window);
    flash(CAPTURE_FAILED_MESSAGE);
    if (platform_.panels) platform_.panels->warning(CAPTURE_FAILED_MESSAGE, failure);
}

void AppDelegate::openCapturedMockup(const QString& rawGrab, const QString& outputName) {
    const bool kept = retainRawSource(rawGrab);

    const QString composed = freshTemporaryFile(FINAL_TEMP_PREFIX);
    const auto removeComposed = qScopeGuard([&] { removeTemporaryFile(composed); });
    createPhoneMockup(rawGrab, composed, style);
    const std::optional<QImage> image = readImageFile(composed);
    if (!image) throw CaptureError::unreadableImage();

    const bool copied = autoCopyCaptures();
    if (copied) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setImage(*image);
    }
    if (platform_.sound) platform_.sound->play(CAPTURE_SOUND);
    bringToFront(window);

    const QString pending = freshTemporaryFile(PENDING_TEMP_PREFIX);
    QFile composedFile(composed);
    if (!composedFile.copy(pending)) {
        removeTemporaryFile(pending);
        throw SystemError(composedFile.errorString());
    }
    // Without a fresh copy of this grab the preview is fixed: restyling from an older
    // raw source would show another picture.
    const std::optional<QString> source = kept ? lastCapture_.lastSourceURL : std::nullopt;
    showCapturePreview(*image, source);
    if (auto* preview = qobject_cast<PreviewWindow*>(previewWindow.data()))
        preview->setImageOnClipboard(copied);
    pendingMockupURL = pending;
    pendingFileName = outputName;
    lastCapture_.releaseHeldRawSource();
}

void AppDelegate::captureFrontWindow() {
    // It brings the frame back at its end, which must wait until a pending grab is over.
    if (grabPending) return;
    const std::optional<FrontWindowInfo> front = frontWindowInfo();
    if (!front) {
        flash(NO_WINDOW_TO_CAPTURE_MESSAGE);
        return;
    }
    const std::optional<QString> rawGrab = temporaryFilePath(WINDOW_TEMP_PREFIX);
    if (!rawGrab) {
        flash(WINDOW_CAPTURE_FAILED_MESSAGE);
        return;
    }
    if (!platform_.screenGrabber->grabWindow(front->id, *rawGrab).grabbed()) {
        removeTemporaryFile(*rawGrab); // a tool that failed may have left a part
        flash(WINDOW_CAPTURE_FAILED_MESSAGE);
        return;
    }
    const auto removeRawGrab = qScopeGuard([&] { removeTemporaryFile(*rawGrab); });
    try {
        openCapturedMockup(*rawGrab, captureOutputName());
    } catch (const std::exception&) {
        bringToFront(window);
        flash(WINDOW_CAPTURE_FAILED_MESSAGE);
    }
}

std::optional<FrontWindowInfo> AppDelegate::frontWindowInfo() const {
    if (!platform_.windowList) return std::nullopt;
    const std::optional<std::vector<WindowInfo>> windows = platform_.windowList->onScreenWindows();
    if (!windows) return std::nullopt;
    return ::frontWindowInfo(*windows, QCoreApplication::applicationPid());
}
