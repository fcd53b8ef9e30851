#include "motion/SceneSnap.h"

#include "motion/MotionNames.h"
#include "platform/TempFolder.h"
#include "style/CaptureError.h"
#include "style/CompositeHelpers.h"
#include "style/MockupRenderer.h"

#include <QDir>
#include <QFile>

#include <exception>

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
    active_ = true;
    dependencies_.setPlainScreenArea(true);
    watch_ = SceneSnapWatch();
    count_ = 0;
    timer_.start();
    dependencies_.setChecked(true);
    dependencies_.flash(QStringLiteral("Scene Snap on — watching (cap %1)").arg(SCENE_CAP));
}

void SceneSnap::stop() {
    active_ = false;
    dependencies_.setPlainScreenArea(false);
    timer_.stop();
    dependencies_.setChecked(false);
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
