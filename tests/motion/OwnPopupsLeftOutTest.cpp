// Our own menus and pop-ups never land in a movie or a Scene Snap picture: what is grabbed
// while one stands over the screen area (and a little after it closed) is left out.
#include "core/AppSettings.h"
#include "core/OwnPopups.h"
#include "fakes/FakeScreenRegionGrabber.h"
#include "motion/FramedVideoRecorder.h"
#include "motion/MotionFixture.h"
#include "motion/SceneSnap.h"
#include "platform/MovieFrameReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

const QColor PAGE(30, 30, 40);         // a dark page under the phone
const QColor LATER_PAGE(220, 200, 30); // the page once it changed
const QColor MENU(245, 245, 245);      // our menu over it
const int menu = 0;                    // the menu, known by its address

bool near(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) <= 40 &&
           std::abs(actual.green() - expected.green()) <= 40 &&
           std::abs(actual.blue() - expected.blue()) <= 40;
}

class RecordingLeavesOutOwnPopups : public ::testing::Test {
  protected:
    RecordingLeavesOutOwnPopups()
        : recorder_(
              AREA, StyleConfig(), folder_.filePath("Framed Video.mp4"),
              [this](const QRect& pixels, QString*) {
                  return std::make_unique<FakeScreenRegionGrabber>(
                      pixels.size(), [this](int) { return menuOnScreen_ ? MENU : QColor(page_.load()); });
              },
              {}, &popups_) {}

    // The menu opens: reported as Qt shows it, before it reaches the screen.
    int openMenu() {
        popups_.shown(&menu, QRect(AREA.pixels.center(), QSize(220, 400)));
        const int deadlinesAtOpen = recorder_.statistics().deadlines;
        menuOnScreen_ = true;
        return deadlinesAtOpen;
    }
    void waitForGrabs(int count) {
        const int from = recorder_.statistics().grabbed;
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_.statistics().grabbed >= from + count; }, 30000));
    }
    // Stops and returns the movie's frames, each with its time in seconds.
    std::vector<std::pair<double, QColor>> stopAndRead() {
        std::optional<QString> movie;
        recorder_.stop([&](std::optional<QString> path, std::optional<QString>) { movie = path; });
        EXPECT_TRUE(recorder_.waitUntilStopped(10s));
        if (!movie) return {};
        const auto facts = readMovieFacts(*movie);
        auto reader = openMovieFrameReader(*movie);
        if (!facts || !reader) return {};
        const auto frames = reader->framesAt(facts->frameTimes);
        EXPECT_EQ(frames.size(), facts->frameTimes.size());
        std::vector<std::pair<double, QColor>> shown;
        for (size_t i = 0; i < frames.size(); ++i)
            shown.emplace_back(facts->frameTimes[i],
                               frames[i].pixelColor(frames[i].width() / 2, frames[i].height() / 2));
        return shown;
    }

    static inline const RecordingArea AREA{QRectF(100, 100, 120, 240), 1, QRect(100, 100, 120, 240)};
    QTemporaryDir folder_;
    OwnPopups popups_;
    std::atomic<bool> menuOnScreen_{false};
    std::atomic<QRgb> page_{PAGE.rgb()};
    FramedVideoRecorder recorder_;
};

// "Stop Recording Video" chosen from the menu over the phone: the movie ends with the last
// frame grabbed before the menu opened, and no frame shows the menu.
TEST_F(RecordingLeavesOutOwnPopups, AMovieStoppedFromTheMenuEndsWhenTheMenuOpened) {
    recorder_.start();
    ASSERT_TRUE(recorder_.isReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_.statistics().appended >= 10; }, 30000));
    const int deadlinesAtOpen = openMenu();
    waitForGrabs(15);
    // Choosing the item closes the menu, and the stop follows at once, while the menu's
    // pixels may still be on the screen.
    popups_.hidden(&menu);
    const auto frames = stopAndRead();
    ASSERT_GE(frames.size(), 10u);
    for (const auto& [time, colour] : frames)
        EXPECT_TRUE(near(colour, PAGE)) << time << " s: " << colour.name().toStdString();
    EXPECT_LE(frames.back().first * 30, deadlinesAtOpen + 0.5) << "the movie ends when the menu opened";
    EXPECT_GE(recorder_.statistics().leftOut, 15);
}

// A menu opened and closed again during a recording leaves a gap that the frame before
// it fills; the recording goes on with what comes after it.
TEST_F(RecordingLeavesOutOwnPopups, TheRecordingGoesOnOnceTheMenuIsGone) {
    recorder_.start();
    ASSERT_TRUE(recorder_.isReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_.statistics().appended >= 5; }, 30000));
    openMenu();
    page_ = LATER_PAGE.rgb();
    waitForGrabs(10);
    // Closed without a choice: its pixels go, and it is reported hidden.
    menuOnScreen_ = false;
    popups_.hidden(&menu);
    const int appendedAtClose = recorder_.statistics().appended;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder_.statistics().appended >= appendedAtClose + 5; }, 30000));
    const auto frames = stopAndRead();
    ASSERT_FALSE(frames.empty());
    for (const auto& [time, colour] : frames)
        EXPECT_FALSE(near(colour, MENU)) << time << " s";
    EXPECT_TRUE(near(frames.front().second, PAGE));
    EXPECT_TRUE(near(frames.back().second, LATER_PAGE));
}

// A screen that shows one flat colour.
class PaintedScreen : public SceneGrabber {
  public:
    std::optional<QImage> grab(const QRect& area) override {
        ++grabs;
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    QColor colour = PAGE;
    int grabs = 0;
};

class SceneSnapLeavesOutOwnPopups : public MotionFixture {
  protected:
    SceneSnapLeavesOutOwnPopups() {
        platform.picturesPath = dir.filePath("Pictures");
        frame.makeWindow();
        frame.screenAreaPixels = QRect(10, 20, 60, 120);
        clock.step = 3s;
        snap_.registerCommands(commands);
        menuItem(MenuRow::sceneSnap);
    }
    // One poll with the screen showing `colour`, 3 s after the one before.
    void poll(QColor colour) {
        screen_.colour = colour;
        clock.steady += 3s;
        snap_.pollSceneSnap();
    }
    QStringList savedScenes() const {
        return QDir(screenshotsDirectory(platform)).entryList({"Scene *.png"}, QDir::Files);
    }
    OwnPopups& popups() { return activity.ownPopups(); }

    PaintedScreen screen_;
    SceneSnap snap_{context(), &screen_, clock};
};

// Scene Snap switched off from the menu over a dark page saves no picture of the menu;
// polls under it change nothing, so the next one compares with the scene before it.
TEST_F(SceneSnapLeavesOutOwnPopups, NoPictureOfOurMenu) {
    snap_.toggleSceneSnap();
    poll(PAGE);
    popups().shown(&menu, QRect(0, 0, 300, 500));
    poll(MENU);
    poll(MENU); // the highlight moved to "Scene Snap"
    popups().hidden(&menu);
    poll(MENU); // its pixels linger a moment
    EXPECT_EQ(screen_.grabs, 1) << "nothing grabbed under the menu";
    EXPECT_TRUE(savedScenes().isEmpty());
    EXPECT_TRUE(snap_.isActive()) << "a skipped poll is no failed grab";

    // Once it is gone the page as before is no change; a real change is saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popups().coveredNow(frame.screenAreaPixels); }, 5000));
    poll(PAGE);
    EXPECT_TRUE(savedScenes().isEmpty());
    poll(LATER_PAGE);
    EXPECT_EQ(savedScenes().size(), 1);

    // A menu elsewhere on the screen pauses nothing.
    popups().shown(&menu, QRect(500, 500, 300, 500));
    poll(PAGE);
    EXPECT_EQ(savedScenes().size(), 2);
    snap_.toggleSceneSnap();
    EXPECT_EQ(frame.flashes.last(), QStringLiteral("Scene Snap off — 2 scenes saved"));
}

} // namespace
