#include "motion/RecordingControls.h"

#include "core/AppSettings.h"
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/ScreenAccessCheck.h"
#include "core/ScreenActivity.h"
#include "core/ScreenCoordinates.h"
#include "motion/GifExport.h"
#include "motion/MotionNames.h"
#include "motion/StopPanel.h"
#include "motion/StopPanelPlacement.h"
#include "platform/Desktop.h"
#include "platform/Panels.h"
#include "platform/Platform.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUuid>

#include <cmath>

namespace {

QIcon recordingIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0x3B, 0x30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    return QIcon(pixmap);
}

} // namespace

RecordingControlsDependencies recordingControlsDependencies(FeatureContext& context) {
    FrameWindowControl& frame = context.frameWindow;
    Platform& platform = context.platform;
    RecordingControlsDependencies d;
    d.flash = [&frame = context.frameWindow](const QString& message) { frame.flash(message); };
    d.backgroundPool = &context.pools.userInitiated();
    d.screenAccessGranted = [&platform, &frame] {
        return checkScreenAccess(platform.screenAccess.get(), frame);
    };
    d.recordingArea = [&frame]() -> std::optional<RecordingArea> {
        const QRect pixels = frame.phoneScreenAreaInPixels();
        if (!frame.frameWindow() || pixels.isEmpty()) return std::nullopt;
        return RecordingArea{toQtRectF(frame.phoneScreenAreaOnScreen(), globalSpaceHeight()), frame.backingScale(),
                             pixels};
    };
    d.frameWindowFrame = [&frame] {
        const QWidget* window = frame.frameWindow();
        return window ? QRectF(window->frameGeometry()) : QRectF();
    };
    d.visibleScreenFrame = [&frame] {
        const QScreen* screen = frame.frameScreen();
        return screen ? QRectF(screen->availableGeometry()) : QRectF();
    };
    d.lastSaveFolder = [&platform] { return lastSaveDirectory(platform); };
    d.style = [&context] { return context.style; };
    d.recordHistory = [&context](const QString& path) { context.captureRecords.recordHistory(path); };
    d.revealInFolder = [&platform](const QString& path) {
        if (platform.desktop) platform.desktop->reveal(path);
    };
    // The frame's geometry lock follows the recording the activity reports.
    d.setRecordingLook = [&frame, &activity = context.activity](bool on) {
        activity.setRecording(on);
        frame.setPlainScreenArea(on);
    };
    d.bringFrameToFront = [&frame] { frame.bringFrameToFront(); };
    d.showWarning = [&platform](const QString& title, const QString& text) {
        if (platform.panels) platform.panels->warning(title, text);
    };
    d.joinAllDesktops = [&platform](QWidget* window) {
        if (platform.desktop) platform.desktop->joinAllDesktops(window);
    };
    return d;
}

RecordingControls::RecordingControls(RecordingControlsDependencies dependencies, QObject* parent)
    : QObject(parent)
    , dependencies_(std::move(dependencies)) {
    if (!dependencies_.createRecorder)
        dependencies_.createRecorder = [](const RecordingArea& area, const StyleConfig& style, const QString& path) {
            return std::make_unique<FramedVideoRecorder>(area, style, path);
        };
    if (!dependencies_.trayAvailable) dependencies_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!dependencies_.now) dependencies_.now = [] { return QDateTime::currentDateTime(); };
    if (!dependencies_.uuid)
        dependencies_.uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
}

RecordingControls::~RecordingControls() {
    hideStopPanel();
    delete statusItem_;
}

void RecordingControls::toggleVideoRecording() {
    if (recorder_) {
        stopRecording();
    } else if (stopping_) {
        dependencies_.flash(QStringLiteral("Still stopping the last recording — try again in a moment"));
    } else {
        startRecording();
    }
}

void RecordingControls::startRecording() {
    if (dependencies_.screenAccessGranted && !dependencies_.screenAccessGranted()) return;
    const std::optional<RecordingArea> area = dependencies_.recordingArea();
    if (!area) return;
    const QString folder = dependencies_.lastSaveFolder();
    QDir().mkpath(folder); // a failure shows as a recorder that is not ready
    const QString path = QDir(folder).filePath(framedVideoFileName(dependencies_.now(), dependencies_.uuid()));
    std::unique_ptr<VideoRecorder> recorder = dependencies_.createRecorder(*area, dependencies_.style(), path);
    showStopPanel(*area);
    recorder->start();
    if (!recorder->isReady()) {
        hideStopPanel();
        dependencies_.bringFrameToFront();
        dependencies_.flash(QStringLiteral("Could not start recording"));
        return;
    }
    recorder_ = std::move(recorder);
    setRecordingIndicator(true);
    VideoRecorder* current = recorder_.get();
    QPointer<RecordingControls> guard(this);
    recorder_->setCallbacks([guard, current] { if (guard) guard->startFailed(current); },
                            // On the recorder's thread: the step waits for the main thread.
                            [guard, current] {
                                QMetaObject::invokeMethod(
                                    QCoreApplication::instance(),
                                    [guard, current] {
                                        if (guard && guard->recorder_.get() == current) guard->toggleVideoRecording();
                                    },
                                    Qt::QueuedConnection);
                            });
    dependencies_.flash(QStringLiteral("Recording… click the red Stop button to finish"));
}

void RecordingControls::stopRecording() {
    stopping_ = true;
    std::unique_ptr<VideoRecorder> recorder = std::move(recorder_);
    setRecordingIndicator(false);
    stopAndKeep(std::move(recorder), [this](VideoRecorder* finished, std::optional<QString> movie,
                                            std::optional<QString> error) { finishRecording(finished, movie, error); });
}

void RecordingControls::stopAndKeep(
    std::unique_ptr<VideoRecorder> recorder,
    std::function<void(VideoRecorder*, std::optional<QString>, std::optional<QString>)> done) {
    VideoRecorder* stopped = recorder.get();
    finishing_.push_back(std::move(recorder));
    QPointer<RecordingControls> guard(this);
    stopped->stop([guard, stopped, done](std::optional<QString> movie, std::optional<QString> error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, stopped, done, movie, error] {
                if (!guard) return;
                done(stopped, movie, error);
                // Gone only now, on the main thread: its threads have ended or are ending.
                auto& finishing = guard->finishing_;
                std::erase_if(finishing, [stopped](const auto& recorder) { return recorder.get() == stopped; });
            },
            Qt::QueuedConnection);
    });
}

void RecordingControls::finishRecording(VideoRecorder*, std::optional<QString> movie, std::optional<QString> error) {
    stopping_ = false;
    dependencies_.bringFrameToFront();
    if (!movie) {
        dependencies_.flash(error ? QStringLiteral("Video recording failed: ") + *error
                                  : QStringLiteral("Video recording failed"));
        return;
    }
    lastVideo_ = movie;
    dependencies_.recordHistory(*movie);
    dependencies_.revealInFolder(*movie);
    dependencies_.flash(QStringLiteral("Video saved ✓ — Export Last Video as GIF… for a GIF"));
}

void RecordingControls::startFailed(VideoRecorder* recorder) {
    if (!recorder_ || recorder_.get() != recorder) return;
    std::unique_ptr<VideoRecorder> failed = std::move(recorder_);
    setRecordingIndicator(false);
    stopAndKeep(std::move(failed), [](VideoRecorder*, std::optional<QString>, std::optional<QString>) {});
    dependencies_.bringFrameToFront();
    dependencies_.showWarning(QStringLiteral("Caselume can't record the screen"),
                              QStringLiteral("Screen recording needs an X11 session."));
}

void RecordingControls::showStopPanel(const RecordingArea& area) {
    if (stopPanel_) return;
    stopPanel_ = new StopPanel([this] { toggleVideoRecording(); });
    const QRectF geometry =
        stopPanelGeometry(dependencies_.frameWindowFrame(), dependencies_.visibleScreenFrame(), area.points);
    stopPanel_->move(int(std::round(geometry.x())), int(std::round(geometry.y())));
    stopPanel_->show();
    if (dependencies_.joinAllDesktops) dependencies_.joinAllDesktops(stopPanel_);
}

void RecordingControls::hideStopPanel() {
    delete stopPanel_;
}

void RecordingControls::setRecordingIndicator(bool on) {
    if (videoMenuItem_) videoMenuItem_->setText(on ? STOP_TITLE : RECORD_TITLE);
    if (dependencies_.setMenuTitle) dependencies_.setMenuTitle(on ? STOP_TITLE : RECORD_TITLE);
    dependencies_.setRecordingLook(on);
    if (!on) {
        hideStopPanel();
        delete statusItem_;
        return;
    }
    if (statusItem_ || !dependencies_.trayAvailable()) return;
    statusItem_ = new QSystemTrayIcon(recordingIcon(), this);
    statusItem_->setToolTip(QStringLiteral("Recording the phone screen — click to stop"));
    auto* menu = new QMenu();
    connect(statusItem_, &QObject::destroyed, menu, &QObject::deleteLater);
    menu->addAction(QStringLiteral("● REC  Stop"), this, &RecordingControls::toggleVideoRecording);
    statusItem_->setContextMenu(menu);
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) toggleVideoRecording();
    });
    statusItem_->show();
}

bool RecordingControls::finishBeforeQuit(std::chrono::milliseconds timeout) {
    if (recorder_) stopRecording();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const auto& recorder : finishing_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!recorder->waitUntilStopped(std::max(left, std::chrono::milliseconds(0)))) return false;
    }
    // The completions wait as posted calls: run them now, before the process ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return finishing_.empty();
}

void RecordingControls::exportLastVideoAsGIF() {
    if (!lastVideo_) {
        dependencies_.flash(QStringLiteral("No video recorded yet"));
        return;
    }
    const QString target = gifExportPath(*lastVideo_, motionDateStamp(dependencies_.now()), [this](const QString& path) {
        return gifTargets_.contains(path) || QFile::exists(path);
    });
    gifTargets_.insert(target);
    QPointer<RecordingControls> guard(this);
    exportGIF(
        *lastVideo_, target, 10.0, 60,
        [guard, target](bool written) {
            if (!guard) return;
            guard->gifTargets_.remove(target);
            guard->dependencies_.flash(written ? QStringLiteral("GIF exported ✓")
                                               : QStringLiteral("GIF export failed"));
        },
        dependencies_.backgroundPool);
}

void RecordingControls::sweepStaleGifParts() {
    ::sweepStaleGifParts(dependencies_.lastSaveFolder());
}

void RecordingControls::registerCommands(CommandTable& table) {
    table.add(MenuRow::recordFramedVideo, {.title = isRecording() ? STOP_TITLE : RECORD_TITLE,
                                           .handler = [this](QAction*) { toggleVideoRecording(); },
                                           .keptIn = &videoMenuItem_});
    table.add(MenuRow::exportLastVideoAsGIF,
              {.title = EXPORT_GIF_TITLE, .handler = [this](QAction*) { exportLastVideoAsGIF(); }});
}
