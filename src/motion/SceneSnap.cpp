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
#include "style/MockupRenderer.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <exception>

SceneSnapDependencies sceneSnapDependencies(FeatureContext& context, std::function<bool()> pollsPaused) {
    FrameWindowControl& frame = context.frameWindow;
    SceneSnapDependencies d;
    d.flash = [&frame = context.frameWindow](const QString& message) { frame.flash(message); };
    d.screenAccessGranted = [&context] {
        return checkScreenAccess(context.platform.screenAccess.get(), context.frameWindow);
    };
    d.sceneArea = [&frame]() -> std::optional<QRect> {
        if (!frame.frameWindow()) return std::nullopt;
        return frame.phoneScreenAreaInPixels();
    };
    // Keeps its grabber open while the area stays where it is.
    d.grabRegion = [reader = std::make_shared<ScreenRegionReader>()](const QRect& pixels) {
        return reader->read(pixels);
    };
    d.pollsPaused = std::move(pollsPaused);
    d.outputFolder = [&context] { return screenshotsDirectory(context.platform); };
    d.style = [&context] { return context.style; };
    d.retainRawSource = [&context](const QString& path) { context.lastCapture.retainRawSource(path); };
    d.setLastOutput = [&context](const QString& path) { context.lastCapture.lastOutputURL = path; };
    d.recordHistory = [&context](const QString& path) { context.captureRecords.recordHistory(path); };
    d.setPlainScreenArea = [&frame, &activity = context.activity](bool watching) {
        activity.setSceneWatching(watching);
        frame.setPlainScreenArea(watching);
    };
    return d;
}

SceneSnap::SceneSnap(SceneSnapDependencies dependencies, QObject* parent)
    : QObject(parent)
    , dependencies_(std::move(dependencies)) {
    if (!dependencies_.temporaryFile) dependencies_.temporaryFile = temporaryFilePath;
    if (!dependencies_.clock) dependencies_.clock = [] { return SceneSnapWatch::Clock::now(); };
    if (!dependencies_.now) dependencies_.now = [] { return QDateTime::currentDateTime(); };
    timer_.setInterval(POLL_INTERVAL);
    connect(&timer_, &QTimer::timeout, this, &SceneSnap::pollSceneSnap);
}

void SceneSnap::toggleSceneSnap() {
    if (active_) {
        stop();
        dependencies_.flash(QStringLiteral("Scene Snap off — %1 scenes saved").arg(count_));
        return;
    }
    if (dependencies_.screenAccessGranted && !dependencies_.screenAccessGranted()) {
        setChecked(false); // the menu item checked itself when chosen
        return;
    }
    active_ = true;
    dependencies_.setPlainScreenArea(true);
    watch_ = SceneSnapWatch();
    count_ = 0;
    timer_.start();
    setChecked(true);
    dependencies_.flash(QStringLiteral("Scene Snap on — watching (cap %1)").arg(SCENE_CAP));
}

void SceneSnap::stop() {
    active_ = false;
    dependencies_.setPlainScreenArea(false);
    timer_.stop();
    setChecked(false);
}

void SceneSnap::pollSceneSnap() {
    if (!active_ || dependencies_.pollsPaused()) return;
    std::optional<QImage> image;
    std::optional<SceneSignature> signature;
    if (const auto area = dependencies_.sceneArea()) image = dependencies_.grabRegion(*area);
    if (image) signature = sceneSignature(*image);
    if (!signature) {
        if (watch_.grabFailed() == SceneSnapWatch::Outcome::stopFailed) {
            stop();
            dependencies_.flash(QStringLiteral("Scene Snap stopped — screen grab failed"));
        }
        return;
    }
    if (watch_.grabbed(*signature, dependencies_.clock()) == SceneSnapWatch::Outcome::save) saveSceneSnap(*image);
}

void SceneSnap::saveSceneSnap(const QImage& image) {
    if (count_ >= SCENE_CAP) {
        stop();
        dependencies_.flash(QStringLiteral("Scene Snap stopped — %1-scene cap").arg(SCENE_CAP));
        return;
    }
    const QString failed = QStringLiteral("Scene Snap stopped — capture failed");
    const auto temporary = dependencies_.temporaryFile(QStringLiteral("scene-snap-"));
    if (!temporary) {
        stop();
        dependencies_.flash(failed);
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
        dependencies_.flash(failed);
        return;
    }
    dependencies_.retainRawSource(*temporary);

    const QString folder = dependencies_.outputFolder();
    if (!QDir().mkpath(folder)) {
        stop();
        dependencies_.flash(failed);
        return;
    }
    const QString saved = QDir(folder).filePath(sceneFileName(dependencies_.now()));
    try {
        createPhoneMockup(*temporary, saved, dependencies_.style());
    } catch (const std::exception&) {
        stop();
        dependencies_.flash(failed);
        return;
    }
    ++count_;
    dependencies_.setLastOutput(saved);
    dependencies_.recordHistory(saved);
    dependencies_.flash(QStringLiteral("Scene %1 saved ✓").arg(count_));
}

void SceneSnap::setChecked(bool on) {
    if (sceneSnapMenuItem_) sceneSnapMenuItem_->setChecked(on);
    if (dependencies_.setChecked) dependencies_.setChecked(on);
}

void SceneSnap::registerCommands(CommandTable& table) {
    table.add(MenuRow::sceneSnap, {.title = QStringLiteral("Scene Snap"),
                                   .handler = [this](QAction*) { toggleSceneSnap(); },
                                   .checkable = true,
                                   .checked = active_,
                                   .keptIn = &sceneSnapMenuItem_});
}
