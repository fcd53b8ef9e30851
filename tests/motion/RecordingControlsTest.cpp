/*
 * Runs RecordingControls against fake recorders, a fake frame window and a test clock, and checks
 * what the user would see and which files and history entries result. A toggle starts a recording
 * and the next one stops it, but the movie counts as finished only when the recorder reports
 * through complete(). Tests play the recorder's part through last(), sometimes from another
 * thread, and then call settle() so that the main thread takes the report in. Until that has
 * happened the controls are stopping and refuse a new start.
 */
#include "motion/RecordingControls.h"

#include "core/AppSettings.h"
#include "core/ScreenCoordinates.h"
#include "motion/MotionFixture.h"
#include "motion/StopPanel.h"
#include "platform/MovieWriter.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A test must call controls() before menuTitle(), because recordItem_ stays null until the rows
// are registered.
class RecordingControlsTest : public MotionFixture {
  protected:
    RecordingControlsTest() {
        // Neither "Movies" nor "new" has been made in the temporary folder, so a recording can be
        // saved only if the controls make the whole path.
        setLastSaveDirectory(settings, saveFolder_);
        // The frame window's outer frame at (500, 100, 400, 600), whatever its borders.
        QWidget& window = frame.makeWindow();
        const QRect inner = window.geometry(), outer = window.frameGeometry();
        // setGeometry() takes the rectangle inside the window's borders, so the wanted outer frame
        // is shrunk by each border's width. With a left border of 2 pixels, inner.left() -
        // outer.left() is 2 and the inside starts at x 502.
        window.setGeometry(QRect(500, 100, 400, 600)
                               .adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                         inner.right() - outer.right(), inner.bottom() - outer.bottom()));
        // The frame keeps its areas with the origin at the bottom left and y going up, so Qt's
        // rectangles are flipped by the height of the whole desktop space.
        const double height = globalSpaceHeight();
        frame.screenArea = fromQtRect(QRectF(512, 112, 376, 500), height);
        frame.screenAreaPixels = QRect(512, 112, 376, 500);
        frame.visible = fromQtRect(QRectF(0, 0, 1920, 1080), height);
    }

    // The controls, their rows registered and the record row's item made.
    RecordingControls& controls() {
        // Built on first use and then kept, so repeated calls in one test reach the same controls.
        // The factory has to be in place before the first toggle, which asks it for a recorder.
        if (!controls_) {
            controls_ = std::make_unique<RecordingControls>(context(), clock, [] { return true; });
            controls_->setRecorderFactory(recorders);
            controls_->registerCommands(commands);
            recordItem_ = menuItem(MenuRow::recordFramedVideo);
        }
        return *controls_;
    }
    QString menuTitle() const { return recordItem_->text(); }
    // The newest recorder's control, so at least one recorder must have been made. After another
    // start the same call gives a different control.
    FakeVideoRecorder::Control& last() { return *recorders.recorders.back(); }
    const QStringList& flashes() const { return frame.flashes; }

    QString saveFolder_ = dir.filePath("Movies/new");
    // As a member of the derived class it is destroyed before the base fixture's fakes, which it
    // works with.
    std::unique_ptr<RecordingControls> controls_;
    QAction* recordItem_ = nullptr;
};

TEST_F(RecordingControlsTest, RecordStopAndSave) {
    // The local reference hides the method of the same name even in its own initialiser, hence
    // this->.
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    ASSERT_TRUE(controls.isRecording());
    // The path is handed to the recorder at the start, so the name carries the time of starting
    // and not that of saving.
    EXPECT_EQ(recorders.moviePaths,
              QStringList{saveFolder_ + "/Framed Video 2025-05-06 at 2.07.08 PM 1BCDEF01.mp4"});
    EXPECT_TRUE(QDir(saveFolder_).exists()) << "the last save folder is made";
    EXPECT_EQ(menuTitle(), QStringLiteral("Stop Recording Video"));
    EXPECT_TRUE(frame.plainScreenArea);
    ASSERT_TRUE(controls.stopPanel());
    EXPECT_TRUE(controls.stopPanel()->isVisible());
    EXPECT_EQ(controls.stopPanel()->button()->text(), QStringLiteral("●  REC  —  Stop"));
    EXPECT_EQ(controls.stopPanel()->size(), QSize(190, 40));
    // Centred under the window: 500 + (400 - 190) / 2 = 605. The window ends at 100 + 600 = 700,
    // and a gap of 8 gives 708. The panel's bottom at 748 is well inside the 1080 high screen, so
    // it need not move above.
    EXPECT_EQ(controls.stopPanel()->pos(), QPoint(605, 708));
    EXPECT_TRUE(controls.stopPanel()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(controls.stopPanel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    ASSERT_TRUE(controls.statusItem());
    EXPECT_EQ(controls.statusItem()->contextMenu()->actions().first()->text(), QStringLiteral("● REC  Stop"));
    EXPECT_EQ(flashes().last(), QStringLiteral("Recording… click the red Stop button to finish"));

    // The stop takes the panel, the tray item and the plain screen area away at once, without
    // waiting for the movie to be finished.
    controls.toggleVideoRecording();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_TRUE(controls.isStopping());
    EXPECT_EQ(last().stops, 1);
    EXPECT_EQ(menuTitle(), RecordingControls::RECORD_TITLE);
    EXPECT_FALSE(frame.plainScreenArea);
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_FALSE(controls.statusItem());
    const int flashesAtStop = flashes().size();

    // A start while the movie is finished is refused.
    controls.toggleVideoRecording();
    EXPECT_EQ(flashes().last(), QStringLiteral("Still stopping the last recording — try again in a moment"));
    // The refusal comes before the factory is asked, so no second recorder exists that could
    // disturb the one still finishing.
    EXPECT_EQ(recorders.recorders.size(), 1u);

    // The completion comes from the recorder's thread.
    std::thread([&] { last().complete(recorders.moviePaths.first(), std::nullopt); }).join();
    // The join only shows that complete() has returned. The outcome is checked after settle(),
    // when the main thread has dealt with it.
    settle();
    EXPECT_FALSE(controls.isStopping());
    EXPECT_EQ(controls.lastVideoPath(), recorders.moviePaths.first());
    EXPECT_EQ(historyPaths(), QStringList{recorders.moviePaths.first()});
    EXPECT_EQ(desktop.revealed, std::vector<QString>{recorders.moviePaths.first()});
    EXPECT_GE(frame.broughtToFront, 1);
    EXPECT_EQ(flashes().last(), QStringLiteral("Video saved ✓ — Export Last Video as GIF… for a GIF"));
    // One flash for the refused start and one for the saved video, so nothing was announced twice.
    EXPECT_EQ(flashes().size(), flashesAtStop + 2);
    // The control outlives its recorder, which is why it can still tell that the recorder was
    // released.
    EXPECT_TRUE(last().destroyed);

    // The next recording gets another name and replaces the last video.
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().complete(recorders.moviePaths.last(), std::nullopt);
    settle();
    EXPECT_NE(recorders.moviePaths[0], recorders.moviePaths[1]);
    EXPECT_EQ(controls.lastVideoPath(), recorders.moviePaths.last());
}

TEST_F(RecordingControlsTest, EveryStopRoadEndsTheSameWay) {
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    // The panel and the tray item go away with each stop, so they are asked for anew in every
    // recording and no pointer to them is kept.
    controls.stopPanel()->button()->click();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_EQ(last().stops, 1);
    // Ends the stopping phase. Without a completion the next toggle would be refused instead of
    // starting a recording.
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
    // The thread is joined before the check, so the report has surely been made and only its
    // handling on the main thread is still outstanding.
    std::thread([&] { last().streamStopped(); }).join();
    EXPECT_TRUE(controls.isRecording()) << "handled on the main thread, not on the recorder's";
    settle();
    EXPECT_FALSE(controls.isRecording());
    // Although the stream has ended by itself, the recorder is still told to stop, once, so that
    // it finishes the movie.
    EXPECT_EQ(last().stops, 1);
}

TEST_F(RecordingControlsTest, FailedMoviesSayWhy) {
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    // A completion carries a path or a reason. The reason is put after a colon, and with neither
    // of them the bare message is shown.
    last().complete(std::nullopt, QStringLiteral("disk full"));
    settle();
    EXPECT_EQ(flashes().last(), QStringLiteral("Video recording failed: disk full"));
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().complete(std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(flashes().last(), QStringLiteral("Video recording failed"));
    EXPECT_FALSE(controls.lastVideoPath());
    EXPECT_TRUE(captureRecords.history().empty());
}

TEST_F(RecordingControlsTest, RecorderNotReadyOrNoScreen) {
    RecordingControls& controls = this->controls();
    // The factory still makes a recorder, but one that cannot start. It counts in
    // recorders.recorders, yet it is never told to stop because it never ran.
    recorders.nextReady = false;
    controls.toggleVideoRecording();
    EXPECT_FALSE(controls.isRecording());
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_EQ(frame.broughtToFront, 1);
    EXPECT_EQ(flashes().last(), QStringLiteral("Could not start recording"));
    EXPECT_EQ(menuTitle(), RecordingControls::RECORD_TITLE);
    EXPECT_FALSE(frame.plainScreenArea);
    EXPECT_EQ(last().stops, 0);

    // A null pixel area stands for a missing screen. It is noticed before a recorder is made, so
    // the count stays at the one from the first attempt.
    frame.screenAreaPixels = QRect();
    const int flashCount = flashes().size();
    controls.toggleVideoRecording();
    EXPECT_EQ(recorders.recorders.size(), 1u);
    EXPECT_EQ(flashes().size(), flashCount) << "no screen: nothing happens, silently";
}

TEST_F(RecordingControlsTest, StartFailureOpensTheAlertUnlessAlreadyStopped) {
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    // Called on the main thread, so the effects are checked directly, without settle().
    last().startFailed();
    EXPECT_FALSE(controls.isRecording());
    // The failed recording is dropped rather than awaited, so the user may start again at once,
    // though its recorder has been told to stop.
    EXPECT_FALSE(controls.isStopping());
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_FALSE(controls.statusItem());
    EXPECT_EQ(last().stops, 1);
    EXPECT_EQ(warnings, (std::vector<std::pair<QString, QString>>{
                            {"Caselume can't record the screen", "Screen recording needs an X11 session."}}));
    const int flashCount = flashes().size();
    last().complete(std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(flashes().size(), flashCount) << "the dropped recording's result is not reported";
    EXPECT_TRUE(captureRecords.history().empty());

    // Already stopped: the late failure says nothing.
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    last().startFailed();
    // The one warning is from the first half of the test. The controls go on waiting for the
    // completion, as after any other stop.
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(controls.isStopping());
    EXPECT_EQ(last().stops, 1);
}

TEST_F(RecordingControlsTest, StopButtonBlinks) {
    RecordingControls& controls = this->controls();
    QElapsedTimer sinceStart;
    // Started before the panel exists, so the measured times can only be longer than the blink
    // timer's own. That keeps the lower bound below valid.
    sinceStart.start();
    controls.toggleVideoRecording();
    StopPanel* panel = controls.stopPanel();
    EXPECT_DOUBLE_EQ(panel->buttonOpacity(), 1.0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(panel->button()->graphicsEffect());
    ASSERT_TRUE(effect);
    // Each change with when it came: a loaded machine may make a tick late, never early
    // (beyond the few per cent a coarse timer may run ahead).
    std::vector<std::pair<double, qint64>> changes;
    QObject::connect(effect, &QGraphicsOpacityEffect::opacityChanged, effect,
                     [&](qreal opacity) { changes.emplace_back(opacity, sinceStart.elapsed()); });
    // The wait ends at the third change. The minute is only a limit for a very slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() >= 3; }, 60000));
    const qint64 interval = StopPanel::BLINK_INTERVAL.count();
    for (size_t tick = 0; tick < 3; ++tick) {
        // The panel starts opaque, so ticks 1 and 3 dim it to 0.55 and tick 2 brings it back to
        // 1.0.
        EXPECT_DOUBLE_EQ(changes[tick].first, tick % 2 == 0 ? 0.55 : 1.0) << "tick " << tick + 1;
        // Tick n may come at nine tenths of n intervals at the earliest. With an interval of 500
        // ms, say, the third change must not come before 1350 ms.
        EXPECT_GE(changes[tick].second, qint64(tick + 1) * interval * 9 / 10) << "tick " << tick + 1;
    }
}

TEST_F(RecordingControlsTest, QuitFinishesTheRecordingFirst) {
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    // Fetched here and captured by value, so that the other thread need not reach into the list of
    // recorders.
    const auto control = recorders.recorders.back();
    // The recorder finishes on its own thread while quit waits.
    std::thread finisher([control, path = recorders.moviePaths.last()] {
        // Waits for the stop request that finishBeforeQuit() makes, so the completion cannot come
        // before the stop.
        while (control->stops == 0)
            std::this_thread::yield();
        control->complete(path, std::nullopt);
    });
    // No settle() follows: the call itself has to stop the recording, wait for the completion and
    // enter the movie in the history before it returns.
    EXPECT_TRUE(controls.finishBeforeQuit());
    finisher.join();
    EXPECT_EQ(historyPaths(), recorders.moviePaths);
    EXPECT_EQ(controls.lastVideoPath(), recorders.moviePaths.last());
    EXPECT_FALSE(controls.isStopping());

    // A recorder that does not finish in time: quit goes on.
    controls.toggleVideoRecording();
    // Nothing calls complete() this time, so the wait runs out and false says that the movie was
    // not finished.
    EXPECT_FALSE(controls.finishBeforeQuit(std::chrono::milliseconds(50)));
}

TEST_F(RecordingControlsTest, GifExportNeedsAVideo) {
    RecordingControls& controls = this->controls();
    controls.exportLastVideoAsGIF();
    EXPECT_EQ(flashes().last(), QStringLiteral("No video recorded yet"));
    // A recorded movie that has gone since.
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    // The controls accept the reported path although no such file was ever written, so the missing
    // movie shows only when the export tries to read it.
    last().complete(dir.filePath("gone.mp4"), std::nullopt);
    settle();
    controls.exportLastVideoAsGIF();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return flashes().last() == QStringLiteral("GIF export failed"); }, 5000));
}

// The tray item's click, as the user stops from the panel's icon; its other clicks (the
// menu's, the middle button's) leave the recording alone.
TEST_F(RecordingControlsTest, ClickingTheTrayItemStopsTheRecording) {
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    ASSERT_TRUE(controls.statusItem());
    for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        // Sending the signal by hand takes the place of a real click, which a test machine without
        // a tray could not deliver.
        emit controls.statusItem()->activated(reason);
        EXPECT_TRUE(controls.isRecording()) << reason;
    }
    emit controls.statusItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(controls.isRecording());
    EXPECT_EQ(last().stops, 1);
    EXPECT_FALSE(controls.stopPanel());
    EXPECT_FALSE(controls.statusItem());
    EXPECT_EQ(menuTitle(), RecordingControls::RECORD_TITLE);
    last().complete(recorders.moviePaths.last(), std::nullopt);
    settle();
    EXPECT_EQ(flashes().last(), QStringLiteral("Video saved ✓ — Export Last Video as GIF… for a GIF"));
}

TEST_F(RecordingControlsTest, GifExportWritesTheGifBesideTheMovieAndSaysSo) {
    RecordingControls& controls = this->controls();
    controls.toggleVideoRecording();
    controls.toggleVideoRecording();
    // The movie the recorder wrote: just under a second of red frames.
    const QString movie = recorders.moviePaths.last();
    {
        auto writer = createMovieWriter(movie, QSize(64, 48));
        ASSERT_TRUE(writer);
        // This image hides the fixture's frame window of the same name inside the block.
        QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(220, 20, 20));
        // The last frame starts at 28/30 s. Multiplying before dividing keeps rounding errors from
        // adding up: with 600 ticks a second, say, frame 28 gets 28 * 600 / 30 = 560.
        for (int i = 0; i < 29; ++i)
            ASSERT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30));
        // The movie must be complete on disk before it is reported, since the export reads the
        // real file.
        ASSERT_TRUE(writer->finish());
    }
    last().complete(movie, std::nullopt);
    settle();
    ASSERT_EQ(controls.lastVideoPath(), movie);

    // The row of the application menu, as the user chooses it.
    QAction* exportItem = menuItem(MenuRow::exportLastVideoAsGIF);
    ASSERT_TRUE(exportItem);
    exportItem->trigger();
    // The export goes on after trigger() returns, so its closing flash is awaited. If it fails,
    // the last flash is printed to show why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flashes().last() == QStringLiteral("GIF exported ✓"); }, 20000))
        << flashes().last().toStdString();
    const QString gif = saveFolder_ + "/Framed Video 2025-05-06 at 2.07.08 PM 1BCDEF01.gif";
    QImageReader reader(gif);
    ASSERT_TRUE(reader.canRead()) << "the GIF lies beside the movie";
    EXPECT_EQ(reader.format(), "gif");
    // The movie lasts 29/30 s, about 0.97 s, which has room for ten pictures a tenth of a second
    // apart, from 0 to 0.9 s.
    EXPECT_EQ(reader.imageCount(), 10);
    const QImage first = reader.read();
    ASSERT_FALSE(first.isNull());
    // Movie coding and the GIF's palette both shift colours a little, so the red of 220, 20, 20 is
    // tested with wide margins.
    EXPECT_GT(first.pixelColor(32, 24).red(), 180);
    EXPECT_LT(first.pixelColor(32, 24).green(), 60);
}

} // namespace
