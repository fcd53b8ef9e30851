#include "motion/RecordingControls.h"

#include "fakes/FakeVideoRecorder.h"
#include "motion/StopPanel.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

class RecordingControlsTest : public ::testing::Test {
  protected:
    RecordingControlsTest() {
        dependencies_.flash = [this](const QString& message) { flashes_ << message; };
        dependencies_.recordingArea = [this] { return area_; };
        dependencies_.frameWindowFrame = [] { return QRectF(500, 100, 400, 600); };
        dependencies_.visibleScreenFrame = [] { return QRectF(0, 0, 1920, 1080); };
        dependencies_.lastSaveFolder = [this] { return saveFolder_; };
        dependencies_.style = [] { return StyleConfig(); };
        dependencies_.recordHistory = [this](const QString& path) { history_ << path; };
        dependencies_.revealInFolder = [this](const QString& path) { revealed_ << path; };
        dependencies_.setRecordingLook = [this](bool on) { recordingLook_ = on; };
        dependencies_.bringFrameToFront = [this] { ++frontCalls_; };
        dependencies_.showWarning = [this](const QString& title, const QString& text) { warnings_ << title + "|" + text; };
        dependencies_.setMenuTitle = [this](const QString& title) { menuTitle_ = title; };
        dependencies_.createRecorder = [this](const RecordingArea&, const StyleConfig&, const QString& path) {
            moviePaths_ << path;
            recorders_.push_back(std::make_shared<FakeVideoRecorder::Control>());
            recorders_.back()->ready = nextReady_;
            return std::make_unique<FakeVideoRecorder>(recorders_.back());
        };
        dependencies_.trayAvailable = [] { return true; };
        dependencies_.now = [] { return QDateTime(QDate(2025, 5, 6), QTime(14, 7, 8)); };
        dependencies_.uuid = [this] { return QStringLiteral("%1BCDEF01-2345-6789-ABCD-EF0123456789").arg(++uuids_); };
    }

    // Lets the queued calls of completions and callbacks run.
    static void settle() { QTest::qWait(20); }

    FakeVideoRecorder::Control& last() { return *recorders_.back(); }

    QTemporaryDir folder_;
    QString saveFolder_ = folder_.filePath("Movies/new");
    std::optional<RecordingArea> area_ = RecordingArea{QRectF(512, 112, 376, 500), 1, QRect(512, 112, 376, 500)};
    bool nextReady_ = true;
    QStringList flashes_, history_, revealed_, warnings_, moviePaths_;
    QString menuTitle_ = RecordingControls::RECORD_TITLE;
    bool recordingLook_ = false;
    int frontCalls_ = 0;
    int uuids_ = 0;
    std::vector<std::shared_ptr<FakeVideoRecorder::Control>> recorders_;
    RecordingControlsDependencies dependencies_;
};

TEST_F(RecordingControlsTest, RecordStopAndSave) {
    RecordingControls controls(dependencies_);
    controls.toggleVideoRecording();
    ASSERT_TRUE(controls.isRecording());
    EXPECT_EQ(moviePaths_, QStringList{saveFolder_ + "/Framed Video 2025-05-06 at 2.07.08 PM 1BCDEF01.mp4"});
    EXPECT_TRUE(QDir(saveFolder_).exists()) << "the last save folder is made";
    EXPECT_EQ(menuTitle_, QStringLiteral("Stop Recording Video"));
    EXPECT_TRUE(recordingLook_);
    ASSERT_TRUE(controls.stopPanel());
    EXPECT_TRUE(controls.stopPanel()->isVisible());
    EXPECT_EQ(controls.stopPanel()->button()->text(), QStringLiteral("●  REC  —  Stop"));
    EXPECT_EQ(controls.stopPanel()->size(), QSize(190, 40));
    EXPECT_EQ(controls.stopPanel()->pos(), QPoint(605, 708));
    EXPECT_TRUE(controls.stopPanel()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(controls.stopPanel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    ASSERT_TRUE(controls.statusItem());
    EXPECT_EQ(controls.statusItem()->contextMenu()->actions().first()->text(), QStringLiteral("● REC  Stop"));
    EXPECT_EQ(flashes_.last(), QStringLiteral("Recording… click the red Stop button to finish"));

    controls.toggleVideoRecording();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_TRUE(controls.isStopping());
    EXPECT_EQ(last().stops, 1);
    EXPECT_EQ(menuTitle_, RecordingControls::RECORD_TITLE);
    EXPECT_FALSE(recordingLook_);
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_FALSE(controls.statusItem());
    const int flashesAtStop = flashes_.size();

    // A start while the movie is finished is refused.
    controls.toggleVideoRecording();
    EXPECT_EQ(flashes_.last(), QStringLiteral("Still stopping the last recording — try again in a moment"));
    EXPECT_EQ(recorders_.size(), 1u);

    // The completion comes from the recorder's thread.
    std::thread([&] { last().complete(moviePaths_.first(), std::nullopt); }).join();
    settle();
    EXPECT_FALSE(controls.isStopping());
    EXPECT_EQ(controls.lastVideoPath(), moviePaths_.first());
    EXPECT_EQ(history_, QStringList{moviePaths_.first()});
    EXPECT_EQ(revealed_, QStringList{moviePaths_.first()});
    EXPECT_GE(frontCalls_, 1);
    EXPECT_EQ(flashes_.last(), QStringLiteral("Video saved ✓ — Export Last Video as GIF… for a GIF"));
    EXPECT_EQ(flashes_.size(), flashesAtStop + 2);
    EXPECT_TRUE(last().destroyed);

    // The next recording gets another name and replaces the last video.
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().complete(moviePaths_.last(), std::nullopt);
    settle();
    EXPECT_NE(moviePaths_[0], moviePaths_[1]);
    EXPECT_EQ(controls.lastVideoPath(), moviePaths_.last());
}

TEST_F(RecordingControlsTest, EveryStopRoadEndsTheSameWay) {
    RecordingControls controls(dependencies_);
    controls.toggleVideoRecording();
    controls.stopPanel()->button()->click();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_EQ(last().stops, 1);
    last().complete(std::nullopt, std::nullopt);
    settle();

    controls.toggleVideoRecording();
    controls.statusItem()->contextMenu()->actions().first()->trigger();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_EQ(last().stops, 1);
    last().complete(std::nullopt, std::nullopt);
    settle();

    // The screen went away: the stream's stop from the recorder's thread stops and saves.
    controls.toggleVideoRecording();
    std::thread([&] { last().streamStopped(); }).join();
    EXPECT_TRUE(controls.isRecording()) << "handled on the main thread, not on the recorder's";
    settle();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_EQ(last().stops, 1);
}

TEST_F(RecordingControlsTest, FailedMoviesSayWhy) {
    RecordingControls controls(dependencies_);
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().complete(std::nullopt, QStringLiteral("disk full"));
    settle();
    EXPECT_EQ(flashes_.last(), QStringLiteral("Video recording failed: disk full"));
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().complete(std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(flashes_.last(), QStringLiteral("Video recording failed"));
    EXPECT_FALSE(controls.lastVideoPath());
    EXPECT_TRUE(history_.isEmpty());
}

TEST_F(RecordingControlsTest, RecorderNotReadyOrNoScreen) {
    RecordingControls controls(dependencies_);
    nextReady_ = false;
    controls.toggleVideoRecording();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_EQ(frontCalls_, 1);
    EXPECT_EQ(flashes_.last(), QStringLiteral("Could not start recording"));
    EXPECT_EQ(menuTitle_, RecordingControls::RECORD_TITLE);
    EXPECT_FALSE(recordingLook_);
    EXPECT_EQ(last().stops, 0);

    area_.reset();
    const int flashes = flashes_.size();
    controls.toggleVideoRecording();
    EXPECT_EQ(recorders_.size(), 1u);
    EXPECT_EQ(flashes_.size(), flashes) << "no screen: nothing happens, silently";
}

TEST_F(RecordingControlsTest, StartFailureOpensTheAlertUnlessAlreadyStopped) {
    RecordingControls controls(dependencies_);
    controls.toggleVideoRecording();
    last().startFailed();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_FALSE(controls.isStopping());
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_FALSE(controls.statusItem());
    EXPECT_EQ(last().stops, 1);
    EXPECT_EQ(warnings_, QStringList{"Caselume can't record the screen|Screen recording needs an X11 session."});
    const int flashes = flashes_.size();
    last().complete(std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(flashes_.size(), flashes) << "the dropped recording's result is not reported";
    EXPECT_TRUE(history_.isEmpty());

    // Already stopped: the late failure says nothing.
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().startFailed();
    EXPECT_EQ(warnings_.size(), 1);
    EXPECT_TRUE(controls.isStopping());
    EXPECT_EQ(last().stops, 1);
}

TEST_F(RecordingControlsTest, StopButtonBlinks) {
    RecordingControls controls(dependencies_);
    controls.toggleVideoRecording();
    StopPanel* panel = controls.stopPanel();
    EXPECT_DOUBLE_EQ(panel->buttonOpacity(), 1.0);
    QTest::qWait(750);
    EXPECT_DOUBLE_EQ(panel->buttonOpacity(), 0.55);
    QTest::qWait(700);
    EXPECT_DOUBLE_EQ(panel->buttonOpacity(), 1.0);
}

TEST_F(RecordingControlsTest, QuitFinishesTheRecordingFirst) {
    RecordingControls controls(dependencies_);
    controls.toggleVideoRecording();
    const auto control = recorders_.back();
    // The recorder finishes on its own thread while quit waits.
    std::thread finisher([control, path = moviePaths_.last()] {
        while (control->stops == 0)
            std::this_thread::yield();
        control->complete(path, std::nullopt);
    });
    EXPECT_TRUE(controls.finishBeforeQuit());
    finisher.join();
    EXPECT_EQ(history_, moviePaths_);
    EXPECT_EQ(controls.lastVideoPath(), moviePaths_.last());
    EXPECT_FALSE(controls.isStopping());

    // A recorder that does not finish in time: quit goes on.
    controls.toggleVideoRecording();
    EXPECT_FALSE(controls.finishBeforeQuit(std::chrono::milliseconds(50)));
}

TEST_F(RecordingControlsTest, GifExportNeedsAVideo) {
    RecordingControls controls(dependencies_);
    controls.exportLastVideoAsGIF();
    EXPECT_EQ(flashes_.last(), QStringLiteral("No video recorded yet"));
    // A recorded movie that has gone since.
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().complete(folder_.filePath("gone.mp4"), std::nullopt);
    settle();
    controls.exportLastVideoAsGIF();
    EXPECT_TRUE(QTest::qWaitFor([&] { return flashes_.last() == QStringLiteral("GIF export failed"); }, 5000));
}

} // namespace
