// Our own menu never lands in a movie or a Scene Snap picture: the app on a real X server,
// a dark page under the phone's screen area, and the application menu opened by a right
// click on the bar, where it falls over the phone.
#include "ShellFixture.h"
#include "core/ScreenCoordinates.h"
#include "fakes/TestWindows.h"
#include "motion/FramedVideoRecorder.h"
#include "motion/VideoFrameGeometry.h"
#include "platform/MovieFrameReader.h"
#include "shell/BarView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QScreen>
#include <QTest>

namespace {

const QColor PAGE(30, 30, 40);

bool near(QColor actual, QColor expected, int tolerance = 40) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The colour the screen shows at `point` (global, logical).
QColor screenAt(QPoint point) {
    const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
    return grab.isNull() ? QColor() : grab.pixelColor(0, 0);
}

class OwnMenuX11Test : public ShellFixture {
  protected:
    void SetUp() override {
        start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->frame().window()));
        area = toQtRectF(delegate->frame().phoneScreenAreaOnScreen(), globalSpaceHeight()).toRect();
        page = std::make_unique<ColourWindow>(area.adjusted(-30, -30, 30, 30));
        page->setColour(PAGE);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return near(screenAt(area.center()), PAGE, 10); }, 10000));
    }

    // A right click on the bar opens the application menu; waits until it stands on the
    // screen over the phone's screen area. Returns a point where it shows there.
    QPoint openMenuOverThePhone() {
        BarView* bar = delegate->frame().barView();
        const QPoint at = bar->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &click);
        QMenu* menu = delegate->applicationMenu();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QRect over = menu->geometry().intersected(area);
        EXPECT_GE(over.width(), 60) << "the menu opens over the phone";
        EXPECT_GE(over.height(), 60) << "the menu opens over the phone";
        const QPoint inside = over.center();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !near(screenAt(inside), PAGE); }, 10000));
        return inside;
    }

    // Chooses `title` in the open menu with a click, as the user does.
    void choose(const QString& title) {
        QMenu* menu = delegate->applicationMenu();
        QAction* item = menuItem(title);
        ASSERT_TRUE(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    QRect area; // the phone's screen area, global logical pixels
    std::unique_ptr<ColourWindow> page;
};

TEST_F(OwnMenuX11Test, ARecordingStoppedFromTheMenuHasNoFrameOfIt) {
    RecordingControls& recording = delegate->recordingControls();
    menuItem(RecordingControls::RECORD_TITLE)->trigger();
    auto* recorder = dynamic_cast<FramedVideoRecorder*>(recording.recorder());
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->statistics().appended >= 15; }, 30000));
    const double scale = delegate->frame().backingScale();
    const QSizeF areaPoints = toQtRectF(delegate->frame().phoneScreenAreaOnScreen(), 0).size();

    const int deadlinesBeforeMenu = recorder->statistics().deadlines;
    openMenuOverThePhone();
    const int grabbedWithMenu = recorder->statistics().grabbed;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder->statistics().grabbed >= grabbedWithMenu + 20; }, 30000));
    choose(RecordingControls::STOP_TITLE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording.lastVideoPath().has_value(); }, 30000))
        << label().toStdString();

    const QString movie = *recording.lastVideoPath();
    const auto facts = readMovieFacts(movie);
    ASSERT_TRUE(facts);
    auto reader = openMovieFrameReader(movie);
    ASSERT_TRUE(reader);
    const auto frames = reader->framesAt(facts->frameTimes);
    ASSERT_EQ(frames.size(), facts->frameTimes.size());
    ASSERT_GE(frames.size(), 15u);
    // The menu stood there for 20 frame times; a busy main thread may open it a few frame
    // times after the count was read.
    EXPECT_LE(facts->frameTimes.back() * 30, deadlinesBeforeMenu + 10)
        << "the movie ends about when the menu opened";
    const std::optional<VideoCanvas> canvas = videoCanvas(areaPoints, scale);
    ASSERT_TRUE(canvas);
    const QRectF screen = videoFrameLayout(*canvas, delegate->frame().style()).screen;
    int withMenu = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        bool shows = false;
        for (double fx = 0.15; fx < 0.9; fx += 0.1)
            for (double fy = 0.2; fy < 0.95; fy += 0.1) {
                const QPointF at(screen.x() + screen.width() * fx, screen.y() + screen.height() * fy);
                shows = shows || !near(frames[i].pixelColor(at.toPoint()), PAGE);
            }
        withMenu += shows ? 1 : 0;
    }
    EXPECT_EQ(withMenu, 0) << "of " << frames.size() << " frames";
}

TEST_F(OwnMenuX11Test, SceneSnapSwitchedOffFromTheMenuSavesNoPictureOfIt) {
    SceneSnap& snap = delegate->sceneSnap();
    menuItem(QStringLiteral("Scene Snap"))->trigger();
    ASSERT_TRUE(snap.isActive());
    // The first poll takes the dark page as the scene.
    snap.pollSceneSnap();
    openMenuOverThePhone();
    // The polls while the menu is open (the timer's own may come too).
    snap.pollSceneSnap();
    snap.pollSceneSnap();
    choose(QStringLiteral("Scene Snap"));
    EXPECT_FALSE(snap.isActive());
    EXPECT_EQ(snap.count(), 0);
    EXPECT_TRUE(delegate->captureRecords().history().empty());
}

} // namespace
