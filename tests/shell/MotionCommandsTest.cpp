// Framed video and Scene Snap through the controller, with a recorder that records
// nothing: the menu rows, the frame locked while a recording runs, and Quit finishing it.
#include "core/AppSettings.h"
#include "core/ScreenCoordinates.h"
#include "fakes/FakeVideoRecorder.h"
#include "motion/GifExport.h"
#include "shell/BarView.h"
#include "shell/FrameGeometry.h"
#include "shell/ShellFixture.h"
#include "shell/StyleControls.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QTemporaryFile>
#include <QTest>

#include <thread>

namespace {

class MotionCommands : public ShellFixture {
  protected:
    AppDelegate& startRecordingApp() {
        AppDelegate& app = start();
        app.recordingControls().setRecorderFactory(
            [this](const RecordingArea& area, const StyleConfig&, const QString& path) {
                areas.push_back(area);
                moviePaths << path;
                recorders.push_back(std::make_shared<FakeVideoRecorder::Control>());
                return std::make_unique<FakeVideoRecorder>(recorders.back());
            });
        return app;
    }

    // A press, a move by (dx, dy) and a release on `view`, in its own coordinates.
    static void drag(QWidget* view, QPoint from, QPoint by) {
        const QPointF global = view->mapToGlobal(QPointF(from));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), global + QPointF(by), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), global + QPointF(by), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    std::vector<RecordingArea> areas;
    QStringList moviePaths;
    std::vector<std::shared_ptr<FakeVideoRecorder::Control>> recorders;
};

TEST_F(MotionCommands, RowsRecordRetitleAndMakeTheScreenAreaPlain) {
    AppDelegate& app = startRecordingApp();
    QAction* record = menuItem(QStringLiteral("Record Framed Video…"));
    ASSERT_TRUE(record);
    ASSERT_TRUE(menuItem(QStringLiteral("Export Last Video as GIF…")));
    EXPECT_TRUE(menuItem(QStringLiteral("Export Last Video as GIF…"))->isEnabled());

    record->trigger();
    ASSERT_NE(app.recordingControls().recorder(), nullptr);
    EXPECT_EQ(record->text(), QStringLiteral("Stop Recording Video"));
    EXPECT_TRUE(app.frame().phoneView()->plainScreenArea());
    EXPECT_TRUE(app.frame().geometryLocked());
    // The movie goes to the last save folder; the area is the phone's screen area.
    ASSERT_EQ(moviePaths.size(), 1);
    EXPECT_EQ(QFileInfo(moviePaths[0]).absolutePath(),
              QDir(lastSaveDirectory(app.platform())).absolutePath());
    EXPECT_EQ(areas[0].pixels, app.frame().phoneScreenAreaInPixels());
    EXPECT_EQ(areas[0].points.size(),
              toQtRectF(app.frame().phoneScreenAreaOnScreen(), globalSpaceHeight()).size());

    // Scene Snap on beside the recording: the area stays plain until both have ended.
    QAction* snap = menuItem(QStringLiteral("Scene Snap"));
    ASSERT_TRUE(snap);
    snap->trigger();
    EXPECT_TRUE(app.sceneSnap().isActive());
    EXPECT_TRUE(snap->isChecked());

    record->trigger();
    EXPECT_EQ(app.recordingControls().recorder(), nullptr);
    EXPECT_EQ(record->text(), QStringLiteral("Record Framed Video…"));
    EXPECT_FALSE(app.frame().geometryLocked());
    EXPECT_TRUE(app.frame().phoneView()->plainScreenArea()) << "Scene Snap still watches";
    QFile(moviePaths[0]).open(QIODevice::WriteOnly);
    recorders[0]->complete(moviePaths[0], std::nullopt);
    QTest::qWait(20);
    EXPECT_EQ(app.recordingControls().lastVideoPath(), moviePaths[0]);
    EXPECT_EQ(desktop.revealed, std::vector<QString>{moviePaths[0]});

    snap->trigger();
    EXPECT_FALSE(app.sceneSnap().isActive());
    EXPECT_FALSE(snap->isChecked());
    EXPECT_FALSE(app.frame().phoneView()->plainScreenArea());
}

TEST_F(MotionCommands, EveryGeometryCommandIsRefusedWhileRecording) {
    AppDelegate& app = startRecordingApp();
    windowList->windows = {};
    app.recordingControls().toggleVideoRecording();
    ASSERT_NE(app.recordingControls().recorder(), nullptr);
    const QRect before = app.frame().window()->geometry();
    const ModelPreset model = app.frame().style().model;
    // A model of another screen shape: choosing it refits the frame when it may move.
    const ModelPreset otherModel =
        model == ModelPreset::iphoneAir ? ModelPreset::iphone15 : ModelPreset::iphoneAir;
    ASSERT_NE(portraitRatio(otherModel), portraitRatio(model));

    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"smaller", [&] { app.frame().makeSmaller(); }},
        {"larger", [&] { app.frame().makeLarger(); }},
        {"rotate", [&] { app.frame().rotatePhone(); }},
        {"reset", [&] { app.frame().resetDefaultSize(); }},
        {"edge drag",
         [&] {
             const Rect frame = globalFrame(app.frame().window());
             app.frame().resizeWindow(EdgeDrag{frame, {frame.maxX(), frame.midY()}, ResizeEdge::right},
                                      Point{frame.maxX() + 80, frame.midY()});
         }},
        {"edge drag on the phone",
         [&] {
             drag(app.frame().phoneView(), {1, app.frame().phoneView()->height() / 2}, {-60, 0});
         }},
        {"bar drag",
         [&] {
             drag(app.frame().barView(), {4, app.frame().barView()->height() / 2}, {70, 50});
         }},
        {"phone drag",
         [&] {
             drag(app.frame().phoneView(), app.frame().phoneView()->rect().center(), {70, 50});
         }},
        {"fit", [&] { app.contentFitting().smartFit(); }},
        {"snap", [&] { app.contentFitting().snapFrameToFrontWindow(); }},
        {"balance", [&] { app.contentFitting().balanceFrame(); }},
        {"select content", [&] { app.contentFitting().selectContent(); }},
        {"apply a selection",
         [&] {
             app.contentFitting().applyContentSelection(Rect{100, 100, 300, 600},
                                                        screenOf(app.frame().window()));
         }},
        {"another model", [&] { app.frame().styleControls().applyModel(otherModel); }},
        {"another model in a restored style",
         [&] {
             StyleConfig restored = app.frame().style();
             restored.model = otherModel;
             app.frame().styleControls().changeStyle(restored);
         }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        command();
        QTest::qWait(10);
        EXPECT_EQ(app.frame().window()->geometry(), before);
        EXPECT_FALSE(app.frame().isLandscape());
        EXPECT_TRUE(app.frame().window()->isVisible());
        EXPECT_EQ(app.contentFitting().selectionWindow(), nullptr);
        EXPECT_EQ(app.frame().style().model, model);
    }

    // Once stopped, the frame answers again.
    app.recordingControls().toggleVideoRecording();
    app.frame().makeLarger();
    EXPECT_NE(app.frame().window()->geometry(), before);
    drag(app.frame().barView(), {4, app.frame().barView()->height() / 2}, {30, 20});
    EXPECT_NE(app.frame().window()->pos(), before.topLeft());
    recorders[0]->complete(std::nullopt, std::nullopt);
    QTest::qWait(20);
}

TEST_F(MotionCommands, QuitFinishesTheRecordingAndRecordsIt) {
    AppDelegate& app = startRecordingApp();
    app.recordingControls().toggleVideoRecording();
    ASSERT_EQ(recorders.size(), 1u);
    // The writer finishes on its own thread a moment after the stop.
    std::shared_ptr<FakeVideoRecorder::Control> control = recorders[0];
    const QString movie = moviePaths[0];
    std::thread writer([control, movie] {
        while (control->stops == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFile file(movie);
        file.open(QIODevice::WriteOnly);
        control->complete(movie, std::nullopt);
    });
    menuItem(QStringLiteral("Quit Caselume"))->trigger();
    writer.join();
    EXPECT_EQ(control->stops, 1);
    EXPECT_EQ(app.recordingControls().recorder(), nullptr);
    EXPECT_FALSE(app.recordingControls().isStopping());
    EXPECT_EQ(app.recordingControls().lastVideoPath(), movie);
    ASSERT_FALSE(app.captureRecords().history().empty());
    EXPECT_EQ(app.captureRecords().history().front().path, movie);
}

TEST_F(MotionCommands, RecordingAndSceneSnapNeedScreenAccessLikeCapture) {
    AppDelegate& app = makeDelegate();
    screenAccess->granted = false;
    startRecordingApp();

    menuItem(QStringLiteral("Record Framed Video…"))->trigger();
    EXPECT_EQ(app.recordingControls().recorder(), nullptr);
    EXPECT_TRUE(recorders.empty()) << "no recorder is made";
    EXPECT_FALSE(app.frame().geometryLocked());
    EXPECT_EQ(label(), QStringLiteral("Screen capture needs an X11 session"));
    EXPECT_EQ(screenAccess->requests, 1);

    QAction* snap = menuItem(QStringLiteral("Scene Snap"));
    app.frame().flash(QString());
    snap->trigger();
    EXPECT_FALSE(app.sceneSnap().isActive());
    EXPECT_FALSE(snap->isChecked());
    EXPECT_FALSE(app.frame().phoneView()->plainScreenArea());
    EXPECT_EQ(label(), QStringLiteral("Screen capture needs an X11 session"));
    EXPECT_EQ(screenAccess->requests, 2);
}

// An export killed midway leaves its hidden part file beside the movie, in the last save
// folder; the next start-up deletes it once it is stale, and nothing else.
TEST_F(MotionCommands, StartUpSweepsStaleGifPartsFromTheLastSaveFolder) {
    const QString folder = dir.filePath(QStringLiteral("Movies"));
    ASSERT_TRUE(QDir().mkpath(folder));
    setLastSaveDirectory(settings, folder);
    auto part = [&](const QString& gif, int ageSeconds) {
        QTemporaryFile file(gifPartTemplate(QDir(folder).filePath(gif)));
        file.setAutoRemove(false);
        EXPECT_TRUE(file.open());
        file.write("GIF89a");
        file.flush();
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return QFileInfo(file.fileName()).fileName();
    };
    const QString stale = part(QStringLiteral("Framed Video 2025-05-06 at 2.07.08 PM 1BCDEF01.gif"), 3600);
    const QString fresh = part(QStringLiteral("Framed Video 2025-05-06 at 2.09.00 PM 2BCDEF01.gif"), 0);
    QStringList kept = {fresh, QStringLiteral(".notes.gif.part"), QStringLiteral("Clip.gif.Ab12Cd.part"),
                        QStringLiteral(".Clip.png.Ab12Cd.part"), QStringLiteral("Clip.gif")};
    for (const QString& name : kept.mid(1)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath(stale)));

    start();
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    kept.sort();
    EXPECT_EQ(left.join(" | ").toStdString(), kept.join(" | ").toStdString());
}

} // namespace
