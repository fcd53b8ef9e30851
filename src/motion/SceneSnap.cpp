/*
 * Watches the phone's screen area on a one-second timer and saves a framed picture when the watch
 * reports a new scene. A poll goes from grab to signature to the watch's verdict, then to
 * saveSceneSnap(), which writes a scratch PNG, frames it and records the result. toggleSceneSnap()
 * resets the watch and the count at each start. Switching off and the failures that end a watch go
 * through stop(), which keeps the activity, plain area, timer and check mark in step.
 */
#include "motion/SceneSnap.h"

#include "core/AppSettings.h"
#include "core/CaptureRecords.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/ScreenAccessCheck.h"
#include "core/ScreenActivity.h"
#include "motion/MotionNames.h"
#include "platform/Platform.h"
#include "platform/ScreenRegionGrabber.h"
#include "platform/TempFolder.h"
#include "style/CaptureError.h"
#include "style/CompositeHelpers.h"
#include "style/MockupPipeline.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <exception>

ScratchFiles& ScratchFiles::privateFolder() {
    static ScratchFiles files;
    return files;
}

std::optional<QString> ScratchFiles::freshPath(const QString& prefix) {
    return temporaryFilePath(prefix);
}

// ownGrabber_ is declared before grabber_ and so is built first, which lets the reference point to
// it when no grabber is handed in.
SceneSnap::SceneSnap(FeatureContext& context, SceneGrabber* grabber, MotionClock& clock,
                     ScratchFiles& scratch, QObject* parent)
    : QObject(parent)
    , context_(context)
    , ownGrabber_(grabber ? nullptr : std::make_unique<SceneGrabber>())
    , grabber_(grabber ? *grabber : *ownGrabber_)
    , clock_(clock)
    , scratch_(scratch) {
    timer_.setInterval(POLL_INTERVAL);
    connect(&timer_, &QTimer::timeout, this, &SceneSnap::pollSceneSnap);
}

void SceneSnap::toggleSceneSnap() {
    if (active_) {
        stop();
        context_.frameWindow.flash(QStringLiteral("Scene Snap off — %1 scenes saved").arg(count_));
        return;
    }
    if (!checkScreenAccess(context_.platform.screenAccess.get(), context_.frameWindow)) {
        setChecked(false); // the menu item checked itself when chosen
        return;
    }
    active_ = true;
    context_.activity.setSceneWatching(true);
    context_.frameWindow.setPlainScreenArea(true);
    // A fresh watch has no previous signature, so its first grab is remembered and not saved.
    watch_ = SceneSnapWatch();
    count_ = 0;
    timer_.start();
    setChecked(true);
    context_.frameWindow.flash(QStringLiteral("Scene Snap on — watching (cap %1)").arg(SCENE_CAP));
}

// Leaves count_ alone, as toggleSceneSnap() shows it right after.
void SceneSnap::stop() {
    active_ = false;
    context_.activity.setSceneWatching(false);
    context_.frameWindow.setPlainScreenArea(false);
    timer_.stop();
    setChecked(false);
}

void SceneSnap::pollSceneSnap() {
    // Returns before watch_ is touched, so the time under an open editor adds no failed grabs, and
    // the next grab is compared with the last one before it.
    if (!active_ || context_.activity.previewOrEditorOpen()) return;
    const QRect area = context_.frameWindow.phoneScreenAreaInPixels();
    // A menu of ours over the area (Scene Snap switched off from it, say) is no scene:
    // the poll waits like one under an open editor.
    if (context_.activity.ownPopups().coveredNow(area)) return;
    std::optional<QImage> image;
    std::optional<SceneSignature> signature;
    // With no frame window the image stays empty and counts as a failed grab, so three such polls
    // in a row end the watch.
    if (context_.frameWindow.frameWindow()) image = grabber_.grab(area);
    if (image) signature = sceneSignature(*image);
    if (!signature) {
        if (watch_.grabFailed() == SceneSnapWatch::Outcome::stopFailed) {
            stop();
            context_.frameWindow.flash(QStringLiteral("Scene Snap stopped — screen grab failed"));
        }
        return;
    }
    if (watch_.grabbed(*signature, clock_.steadyNow()) == SceneSnapWatch::Outcome::save)
        saveSceneSnap(*image);
}

void SceneSnap::saveSceneSnap(const QImage& image) {
    // Tested before anything is written: 200 scenes are saved, and the next change ends the watch.
    if (count_ >= SCENE_CAP) {
        stop();
        context_.frameWindow.flash(QStringLiteral("Scene Snap stopped — %1-scene cap").arg(SCENE_CAP));
        return;
    }
    const QString failed = QStringLiteral("Scene Snap stopped — capture failed");
    const auto temporary = scratch_.freshPath(QStringLiteral("scene-snap-"));
    if (!temporary) {
        stop();
        context_.frameWindow.flash(failed);
        return;
    }
    // From here on the temporary file goes on every way out, a failed write's too.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{*temporary};
    try {
        writePNGImage(image, *temporary);
    } catch (const CaptureError&) {
        return; // no PNG could be made of this grab: skip it, keep watching
    } catch (const std::exception&) {
        stop();
        context_.frameWindow.flash(failed);
        return;
    }
    // Has to come while the temporary file still exists, as `remove` deletes it on return.
    context_.lastCapture.retainRawSource(*temporary);

    const QString folder = screenshotsDirectory(context_.platform);
    if (!QDir().mkpath(folder)) {
        stop();
        context_.frameWindow.flash(failed);
        return;
    }
    const QString saved = QDir(folder).filePath(sceneFileName(clock_.now()));
    try {
        createPhoneMockup(*temporary, saved, context_.style);
    } catch (const std::exception&) {
        stop();
        context_.frameWindow.flash(failed);
        return;
    }
    // Reached once the framed file has been made, so a failed scene is neither counted nor
    // recorded.
    ++count_;
    context_.lastCapture.lastOutputURL = saved;
    context_.captureRecords.recordHistory(saved);
    context_.frameWindow.flash(QStringLiteral("Scene %1 saved ✓").arg(count_));
}

void SceneSnap::setChecked(bool on) {
    // Null until registerCommands() has run, which sets the check mark from active_ itself.
    if (sceneSnapMenuItem_) sceneSnapMenuItem_->setChecked(on);
}

void SceneSnap::registerCommands(CommandTable& table) {
    table.add(MenuRow::sceneSnap, {.title = QStringLiteral("Scene Snap"),
                                   .handler = [this](QAction*) { toggleSceneSnap(); },
                                   .checkable = true,
                                   .checked = active_,
                                   .keptIn = &sceneSnapMenuItem_});
}
