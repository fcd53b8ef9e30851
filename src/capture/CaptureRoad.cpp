#include "capture/CaptureRoad.h"

#include "capture/CaptureMessages.h"
#include "capture/CaptureRegion.h"
#include "capture/PreviewSession.h"
#include "capture/ScreenAreas.h"
#include "core/AppSettings.h"
#include "core/CaptureFiles.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/OutputNames.h"
#include "core/ScreenAccessCheck.h"
#include "core/ScreenActivity.h"
#include "core/ScreenCoordinates.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/ScreenGrabber.h"
#include "platform/ScreenPixels.h"
#include "platform/Sound.h"
#include "platform/TempFolder.h"
#include "platform/WindowList.h"
#include "style/CaptureError.h"
#include "style/MockupPipeline.h"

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
    const TemporaryFileResult made = makeTemporaryFilePath(prefix);
    if (!made.path) throw SystemError(privateTempFolderFailure(made.refusal));
    return *made.path;
}

} // namespace

CaptureRoad::CaptureRoad(FeatureContext& context, PreviewSession& preview, QObject* parent)
    : QObject(parent)
    , context_(context)
    , preview_(preview) {}

bool CaptureRoad::grabPending() const {
    return context_.activity.grabPending();
}

void CaptureRoad::capture() {
    FrameWindowControl& frame = context_.frameWindow;
    if (grabPending() || context_.activity.selectionWindowOpen() || !frame.frameWindow()) return;
    if (!checkScreenAccess(context_.platform.screenAccess.get(), context_.frameWindow)) return;
    if (!QGuiApplication::primaryScreen()) return;
    const Rect screenArea = frame.phoneScreenAreaOnScreen();
    // The user is told the region in points; the tool reads X pixels, taken while the
    // frame is still where the window manager put it.
    const QString region = regionString(
        captureRegion(QRectF(screenArea.x, screenArea.y, screenArea.width, screenArea.height), globalSpaceHeight()));
    const QRect pixels = frame.phoneScreenAreaInPixels();

    context_.activity.setGrabPending(true);
    frame.hideFrame();
    QTimer::singleShot(GRAB_DELAY_MS, this, [this, pixels, region] { grabPixels(pixels, region); });
}

void CaptureRoad::grabScreenArea(const Rect& screenArea, double firstScreenHeight) {
    const QRectF area(screenArea.x, screenArea.y, screenArea.width, screenArea.height);
    const QRectF topLeft = toQtRectF(screenArea, firstScreenHeight);
    context_.activity.setGrabPending(true);
    grabPixels(wholePixels(ScreenPixelMap::current().toPixels(topLeft)),
               regionString(captureRegion(area, firstScreenHeight)));
}

void CaptureRoad::grabPixels(const QRect& pixels, const QString& region) {
    const TemporaryFileResult made = makeTemporaryFilePath(CAPTURE_TEMP_PREFIX);
    const std::optional<QString>& rawGrab = made.path;
    if (!rawGrab) {
        GrabResult noFile;
        noFile.outcome = GrabResult::Outcome::notStarted;
        noFile.message = privateTempFolderFailure(made.refusal);
        finishGrab(noFile, {}, {}, region);
        return;
    }
    const QString outputName = captureOutputName();
    // The event loop goes on meanwhile; the frame stays hidden until the grab ends.
    context_.platform.screenGrabber->grabRegionAsync(
        pixels, *rawGrab, this, [this, path = *rawGrab, outputName, region](const GrabResult& grab) {
            finishGrab(grab, path, outputName, region);
        });
}

void CaptureRoad::finishGrab(const GrabResult& grab, const QString& rawGrab, const QString& outputName,
                             const QString& region) {
    const auto endPending = qScopeGuard([this] { context_.activity.setGrabPending(false); });
    // Only after the alert is dismissed, so the grab is there while the user reads it.
    const auto removeRawGrab = qScopeGuard([&] {
        if (!rawGrab.isEmpty()) removeTemporaryFile(rawGrab);
    });
    QString failure;
    try {
        if (grab.outcome == GrabResult::Outcome::notStarted) throw SystemError(grab.message);
        if (!grab.grabbed()) throw CaptureError::screenCapture(grabFailureMessage(grab.message, region));
        openCapturedMockup(rawGrab, outputName);
        return;
    } catch (const CaptureError& error) {
        failure = error.errorDescription();
    } catch (const SystemError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    context_.frameWindow.bringFrameToFront();
    context_.frameWindow.flash(CAPTURE_FAILED_MESSAGE);
    if (context_.platform.panels) context_.platform.panels->warning(CAPTURE_FAILED_MESSAGE, failure);
}

void CaptureRoad::openCapturedMockup(const QString& rawGrab, const QString& outputName) {
    const bool kept = context_.lastCapture.retainRawSource(rawGrab);

    const QString composed = freshTemporaryFile(FINAL_TEMP_PREFIX);
    const auto removeComposed = qScopeGuard([&] { removeTemporaryFile(composed); });
    // The canvas the renderer wrote, shown as it is rather than read back from the file.
    const QImage image = createPhoneMockup(rawGrab, composed, context_.style);
    if (image.isNull()) throw CaptureError::unreadableImage();

    const bool copied = autoCopyCaptures(context_.settings);
    if (copied) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setImage(image);
    }
    if (context_.platform.sound) context_.platform.sound->play(CAPTURE_SOUND);
    context_.frameWindow.bringFrameToFront();

    const QString pending = freshTemporaryFile(PENDING_TEMP_PREFIX);
    QFile composedFile(composed);
    if (!composedFile.copy(pending)) {
        removeTemporaryFile(pending);
        throw SystemError(composedFile.errorString());
    }
    // Without a fresh copy of this grab the preview is fixed: restyling from an older
    // raw source would show another picture.
    const std::optional<QString> source = kept ? context_.lastCapture.lastSourceURL : std::nullopt;
    preview_.showCapturePreview({.image = image,
                                 .sourceURL = source,
                                 .pendingMockupURL = pending,
                                 .pendingFileName = outputName,
                                 .imageOnClipboard = copied});
    context_.lastCapture.releaseHeldRawSource();
}

void CaptureRoad::captureFrontWindow() {
    // It brings the frame back at its end, which must wait until a pending grab is over.
    if (grabPending()) return;
    const std::optional<FrontWindowInfo> front = frontWindowInfo();
    if (!front) {
        context_.frameWindow.flash(NO_WINDOW_TO_CAPTURE_MESSAGE);
        return;
    }
    const std::optional<QString> rawGrab = temporaryFilePath(WINDOW_TEMP_PREFIX);
    if (!rawGrab) {
        context_.frameWindow.flash(WINDOW_CAPTURE_FAILED_MESSAGE);
        return;
    }
    context_.activity.setGrabPending(true);
    const quint32 id = front->id;
    const auto grab = [this, id, path = *rawGrab](bool frameHidden) {
        context_.platform.screenGrabber->grabWindowAsync(
            id, path, this, [this, path, frameHidden](const GrabResult& result) {
                finishWindowGrab(result, path, frameHidden);
            });
    };
    // Through Composite the tool reads the window's own contents, whatever lies over it;
    // without it, the tool reads the screen, so the frame must be off it first.
    if (context_.platform.screenGrabber->readsWindowContents() || !context_.frameWindow.frameWindow()) {
        grab(false);
        return;
    }
    context_.frameWindow.hideFrame();
    QTimer::singleShot(GRAB_DELAY_MS, this, [grab] { grab(true); });
}

void CaptureRoad::finishWindowGrab(const GrabResult& grab, const QString& rawGrab, bool frameHidden) {
    const auto endPending = qScopeGuard([this] { context_.activity.setGrabPending(false); });
    const auto removeRawGrab = qScopeGuard([&] { removeTemporaryFile(rawGrab); });
    if (!grab.grabbed()) {
        if (frameHidden) context_.frameWindow.bringFrameToFront();
        context_.frameWindow.flash(WINDOW_CAPTURE_FAILED_MESSAGE);
        return;
    }
    try {
        openCapturedMockup(rawGrab, captureOutputName());
    } catch (const std::exception&) {
        context_.frameWindow.bringFrameToFront();
        context_.frameWindow.flash(WINDOW_CAPTURE_FAILED_MESSAGE);
    }
}

std::optional<FrontWindowInfo> CaptureRoad::frontWindowInfo() const {
    return queryFrontWindow(context_.platform.windowList.get());
}

void CaptureRoad::registerCommands(CommandTable& table) {
    table.add(MenuRow::captureFrontWindow, {.title = QStringLiteral("Capture Front Window…"),
                                            .handler = [this](QAction*) { captureFrontWindow(); }});
}
