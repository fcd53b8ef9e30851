/*
 * Runs one framed recording at a time and looks after its movie until it is finished. The menu
 * command, the stop panel, the tray item and the recorder's own stop signal meet in
 * toggleVideoRecording(), which picks start, stop or a flash from recorder_ and stopping_. A
 * recorder belongs to recorder_ while it records and moves to finishing_ when it stops, until its
 * completion has come back as a call posted to the main thread. The last finished movie is then
 * the source for GIF exports, which share a stop flag with this object.
 */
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
#include <QSystemTrayIcon>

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

RecordingControls::RecordingControls(FeatureContext& context, MotionClock& clock, bool (*trayAvailable)(),
                                     QObject* parent)
    : QObject(parent)
    , context_(context)
    , clock_(clock)
    , trayAvailable_(trayAvailable)
    , framedRecorders_(context.activity.ownPopups()) {}

RecordingControls::~RecordingControls() {
    // The exports hold their own share of this flag, so they can still read it once this object is
    // gone.
    gifStop_->store(true);
    hideStopPanel();
    delete statusItem_;
}

void RecordingControls::toggleVideoRecording() {
    // recorder_ is tested first because stopRecording() empties it: a second click while the movie
    // is being finished falls to the next branch instead of stopping twice.
    if (recorder_) {
        stopRecording();
    } else if (stopping_) {
        context_.frameWindow.flash(
            QStringLiteral("Still stopping the last recording — try again in a moment"));
    } else {
        startRecording();
    }
}

void RecordingControls::startRecording() {
    if (!checkScreenAccess(context_.platform.screenAccess.get(), context_.frameWindow)) return;
    const std::optional<RecordingArea> area = recordingArea();
    if (!area) return;
    const QString folder = lastSaveDirectory(context_.platform);
    QDir().mkpath(folder); // a failure shows as a recorder that is not ready
    const QString path = QDir(folder).filePath(framedVideoFileName(clock_.now(), clock_.uuid()));
    std::unique_ptr<VideoRecorder> recorder = recorders_->createRecorder(*area, context_.style, path);
    showStopPanel(*area);
    // Plain before the first grab, so the grabs know from when the corners and island may
    // still be on the screen.
    context_.frameWindow.setPlainScreenArea(true);
    recorder->start();
    // Nothing has been stored yet, so undoing the plain area and the panel is enough; the local
    // recorder is destroyed on return and recorder_ stays empty.
    if (!recorder->isReady()) {
        context_.frameWindow.setPlainScreenArea(false);
        hideStopPanel();
        context_.frameWindow.bringFrameToFront();
        context_.frameWindow.flash(QStringLiteral("Could not start recording"));
        return;
    }
    recorder_ = std::move(recorder);
    setRecordingIndicator(true);
    // The handlers compare this pointer with recorder_, so a signal that arrives while this
    // recorder is already being finished does nothing.
    VideoRecorder* current = recorder_.get();
    connect(current, &VideoRecorder::startFailed, this, [this, current] { startFailed(current); });
    // Sent on the recorder's thread: the stop waits for the main thread.
    connect(
        current, &VideoRecorder::streamStopped, this,
        [this, current] {
            if (recorder_.get() == current) toggleVideoRecording();
        },
        Qt::QueuedConnection);
    context_.frameWindow.flash(QStringLiteral("Recording… click the red Stop button to finish"));
}

void RecordingControls::stopRecording() {
    // Stays true until finishRecording(), so a new recording cannot start before this movie is
    // reported.
    stopping_ = true;
    std::unique_ptr<VideoRecorder> recorder = std::move(recorder_);
    setRecordingIndicator(false);
    stopAndKeep(std::move(recorder), true);
}

void RecordingControls::stopAndKeep(std::unique_ptr<VideoRecorder> recorder, bool reportResult) {
    VideoRecorder* stopped = recorder.get();
    // Owned here before stop() is called, so the completion finds the recorder however soon it
    // comes; `stopped` is the key it is found by.
    finishing_.push_back(std::move(recorder));
    QPointer<RecordingControls> guard(this);
    stopped->stop([guard, stopped, reportResult](std::optional<QString> movie, std::optional<QString> error) {
        // Posted to the application object, which lives on the main thread, so the completion may
        // come from another thread; the guard is then tested on the thread that this object
        // belongs to.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, stopped, reportResult, movie, error] {
                if (!guard) return;
                if (reportResult) guard->finishRecording(movie, error);
                // Gone only now, on the main thread: its threads have ended or are ending.
                auto& finishing = guard->finishing_;
                std::erase_if(finishing,
                              [stopped](const auto& recorder) { return recorder.get() == stopped; });
            },
            Qt::QueuedConnection);
    });
}

void RecordingControls::finishRecording(std::optional<QString> movie, std::optional<QString> error) {
    stopping_ = false;
    context_.frameWindow.bringFrameToFront();
    // lastVideo_ keeps its old value here, so after a failed recording the GIF command still
    // exports the movie before it.
    if (!movie) {
        context_.frameWindow.flash(error ? QStringLiteral("Video recording failed: ") + *error
                                         : QStringLiteral("Video recording failed"));
        return;
    }
    lastVideo_ = movie;
    context_.captureRecords.recordHistory(*movie);
    if (context_.platform.desktop) context_.platform.desktop->reveal(*movie);
    context_.frameWindow.flash(QStringLiteral("Video saved ✓ — Export Last Video as GIF… for a GIF"));
}

void RecordingControls::startFailed(VideoRecorder* recorder) {
    if (!recorder_ || recorder_.get() != recorder) return;
    // Moved to finishing_ rather than deleted, since this runs in answer to the recorder's own
    // signal. With reportResult false finishRecording() is not called, and as stopping_ was not
    // set, a new recording may start at once.
    std::unique_ptr<VideoRecorder> failed = std::move(recorder_);
    setRecordingIndicator(false);
    stopAndKeep(std::move(failed), false);
    context_.frameWindow.bringFrameToFront();
    if (context_.platform.panels)
        context_.platform.panels->warning(QStringLiteral("Caselume can't record the screen"),
                                          QStringLiteral("Screen recording needs an X11 session."));
}

std::optional<RecordingArea> RecordingControls::recordingArea() const {
    const FrameWindowControl& frame = context_.frameWindow;
    const QRect pixels = frame.phoneScreenAreaInPixels();
    if (!frame.frameWindow() || pixels.isEmpty()) return std::nullopt;
    // The points are converted from the global screen space to Qt's coordinates with the height of
    // that space; the pixels are passed on as they are.
    return RecordingArea{toQtRectF(frame.phoneScreenAreaOnScreen(), globalSpaceHeight()),
                         frame.backingScale(), pixels};
}

void RecordingControls::showStopPanel(const RecordingArea& area) {
    if (stopPanel_) return;
    stopPanel_ = new StopPanel();
    connect(stopPanel_, &StopPanel::stopRequested, this, &RecordingControls::toggleVideoRecording);
    const QWidget* frame = context_.frameWindow.frameWindow();
    const std::optional<Rect> visible = context_.frameWindow.visibleFrame();
    const QRectF geometry =
        stopPanelGeometry(frame ? QRectF(frame->frameGeometry()) : QRectF(),
                          visible ? toQtRectF(*visible, globalSpaceHeight()) : QRectF(), area.points);
    // Rounded first because a bare cast cuts off the fraction: 99.7 becomes 100, not 99.
    stopPanel_->move(int(std::round(geometry.x())), int(std::round(geometry.y())));
    stopPanel_->show();
    if (context_.platform.desktop) context_.platform.desktop->joinAllDesktops(stopPanel_);
}

void RecordingControls::hideStopPanel() {
    // The QPointer clears itself when the panel goes, so this may be called again without a panel,
    // and showStopPanel() can then make a new one.
    delete stopPanel_;
}

void RecordingControls::setRecordingIndicator(bool on) {
    // Null until registerCommands() has run; that method picks the title from isRecording()
    // itself.
    if (videoMenuItem_) videoMenuItem_->setText(on ? STOP_TITLE : RECORD_TITLE);
    // The frame's geometry lock follows the recording the activity reports.
    context_.activity.setRecording(on);
    context_.frameWindow.setPlainScreenArea(on);
    if (!on) {
        hideStopPanel();
        delete statusItem_;
        return;
    }
    if (statusItem_ || !trayAvailable_()) return;
    statusItem_ = new QSystemTrayIcon(recordingIcon(), this);
    statusItem_->setToolTip(QStringLiteral("Recording the phone screen — click to stop"));
    auto* menu = new QMenu();
    // A tray icon does not own its context menu, so the menu's life is tied to the icon's here.
    connect(statusItem_, &QObject::destroyed, menu, &QObject::deleteLater);
    menu->addAction(QStringLiteral("● REC  Stop"), this, &RecordingControls::toggleVideoRecording);
    statusItem_->setContextMenu(menu);
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain click; other reasons, such as the request for the context menu, must
        // not stop the recording.
        if (reason == QSystemTrayIcon::Trigger) toggleVideoRecording();
    });
    statusItem_->show();
}

bool RecordingControls::finishBeforeQuit(std::chrono::milliseconds timeout) {
    // Moves the running recorder into finishing_, so the loop below waits for it along with those
    // already stopping.
    if (recorder_) stopRecording();
    // One deadline for all recorders: of 5000 ms, a first one that takes 3000 leaves 2000 for the
    // next, and once the time is up the wait is 0, not negative.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const auto& recorder : finishing_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!recorder->waitUntilStopped(std::max(left, std::chrono::milliseconds(0)))) return false;
    }
    // The completions wait as posted calls: run them now, before the process ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return finishing_.empty();
}

void RecordingControls::exportLastVideoAsGIF() {
    if (!lastVideo_) {
        context_.frameWindow.flash(QStringLiteral("No video recorded yet"));
        return;
    }
    // A path counts as taken when a file is there or a running export has claimed it in
    // gifTargets_, because that export may not have written its file yet.
    const QString target =
        gifExportPath(*lastVideo_, motionDateStamp(clock_.now()), [this](const QString& path) {
            return gifTargets_.contains(path) || QFile::exists(path);
        });
    // Claimed before the export starts and freed in its completion, whether the export worked or
    // not.
    gifTargets_.insert(target);
    QPointer<RecordingControls> guard(this);
    exportGIF(
        *lastVideo_, target, 10.0, 60,
        [guard, target](bool written) {
            if (!guard) return;
            guard->gifTargets_.remove(target);
            guard->context_.frameWindow.flash(written ? QStringLiteral("GIF exported ✓")
                                                      : QStringLiteral("GIF export failed"));
        },
        &context_.pools.userInitiated(), gifStop_);
}

void RecordingControls::sweepStaleGifParts() {
    ::sweepStaleGifParts(lastSaveDirectory(context_.platform));
}

void RecordingControls::registerCommands(CommandTable& table) {
    // The title follows the state at this moment; setRecordingIndicator() changes it later through
    // the kept item.
    table.add(MenuRow::recordFramedVideo, {.title = isRecording() ? STOP_TITLE : RECORD_TITLE,
                                           .handler = [this](QAction*) { toggleVideoRecording(); },
                                           .keptIn = &videoMenuItem_});
    table.add(MenuRow::exportLastVideoAsGIF,
              {.title = EXPORT_GIF_TITLE, .handler = [this](QAction*) { exportLastVideoAsGIF(); }});
}
