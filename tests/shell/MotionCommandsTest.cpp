// Framed video and Scene Snap in the controller, with a recorder that records nothing:
// the frame window locked and its screen area plain while they watch, and Quit finishing
// a recording.
#include "core/ScreenCoordinates.h"
#include "fakes/FakeVideoRecorder.h"
#include "shell/ShellFixture.h"
#include "shell/BarView.h"
#include "shell/FrameGeometry.h"
#include "shell/StyleControls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

class MotionCommands : public ShellFixture {
  protected:
    AppDelegate& startRecordingApp() {
        AppDelegate& app = start();
        app.recordingControls().setRecorderFactory(fakeRecorders);
        return app;
    }

    // The movie's writer on its own thread: once the recorder is stopped it waits `after`,
    // writes the movie and reports it done.
    static std::thread movieWriter(std::shared_ptr<FakeVideoRecorder::Control> control, QString movie,
                                   std::chrono::milliseconds after) {
        return std::thread([control, movie, after] {
            while (control->stops == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(after);
            QFile file(movie);
            file.open(QIODevice::WriteOnly);
            control->complete(movie, std::nullopt);
        });
    }

    // A press, a move by (dx, dy) and a release on `view`, in its own coordinates.
    static void drag(QWidget* view, QPoint from, QPoint by) {
        const QPointF global = view->mapToGlobal(QPointF(from));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), global + QPointF(by), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), global + QPointF(by),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    FakeVideoRecorderFactory fakeRecorders;
    QStringList& moviePaths = fakeRecorders.moviePaths;
    std::vector<std::shared_ptr<FakeVideoRecorder::Control>>& recorders = fakeRecorders.recorders;
};

// A recording and Scene Snap may watch at once: the frame stays locked while the recording
// runs and its screen area plain until both have ended.
TEST_F(MotionCommands, TheScreenAreaStaysPlainUntilBothWatchesEnd) {
    AppDelegate& app = startRecordingApp();
    QAction* record = menuItem(QStringLiteral("Record Framed Video…"));
    ASSERT_TRUE(record);
    record->trigger();
    ASSERT_NE(app.recordingControls().recorder(), nullptr);
    EXPECT_TRUE(app.frame().phoneView()->plainScreenArea());
    EXPECT_TRUE(app.frame().geometryLocked());

    QAction* snap = menuItem(QStringLiteral("Scene Snap"));
    ASSERT_TRUE(snap);
    snap->trigger();
    EXPECT_TRUE(app.sceneSnap().isActive());

    record->trigger();
    EXPECT_EQ(app.recordingControls().recorder(), nullptr);
    EXPECT_FALSE(app.frame().geometryLocked());
    EXPECT_TRUE(app.frame().phoneView()->plainScreenArea()) << "Scene Snap still watches";
    recorders[0]->complete(std::nullopt, std::nullopt);
    QTest::qWait(20);

    snap->trigger();
    EXPECT_FALSE(app.sceneSnap().isActive());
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
             app.contentFitting().applyContentSelection(Rect{100, 100, 300, 600}, screenOf(app.frame().window()));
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
    std::thread writer = movieWriter(control, movie, std::chrono::milliseconds(100));
    menuItem(QStringLiteral("Quit Caselume"))->trigger();
    writer.join();
    EXPECT_EQ(control->stops, 1);
    EXPECT_EQ(app.recordingControls().recorder(), nullptr);
    EXPECT_FALSE(app.recordingControls().isStopping());
    EXPECT_EQ(app.recordingControls().lastVideoPath(), movie);
    ASSERT_FALSE(app.captureRecords().history().empty());
    EXPECT_EQ(app.captureRecords().history().front().path, movie);
}

// A quit that does not come through the menu, as when the session ends: the event loop
// ends, and the recording is finished and recorded before the process goes.
TEST_F(MotionCommands, TheSessionEndingFinishesTheRecordingAndRecordsIt) {
    AppDelegate& app = startRecordingApp();
    app.recordingControls().toggleVideoRecording();
    ASSERT_EQ(recorders.size(), 1u);
    std::shared_ptr<FakeVideoRecorder::Control> control = recorders[0];
    const QString movie = moviePaths[0];
    std::thread writer = movieWriter(control, movie, std::chrono::milliseconds(0));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Without the hook nothing stops the recorder: let the writer go either way.
    const bool stopped = control->stops > 0;
    if (!stopped) app.recordingControls().toggleVideoRecording();
    writer.join();
    EXPECT_TRUE(stopped) << "the end of the event loop stopped the recording";
    EXPECT_EQ(control->stops, 1);
    EXPECT_FALSE(app.recordingControls().isRecording());
    ASSERT_FALSE(app.captureRecords().history().empty());
    EXPECT_EQ(app.captureRecords().history().front().path, movie);
    EXPECT_EQ(app.recordingControls().lastVideoPath(), movie);
}

} // namespace
