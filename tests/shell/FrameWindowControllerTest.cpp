// The frame window's controller built alone over the feature context's fakes: the status
// flash, the bar's side, and what a recording and Scene Snap reported do to its screen
// area and its geometry.
#include "shell/FrameWindowController.h"
#include "core/ScreenCoordinates.h"
#include "fakes/FeatureFixture.h"
#include "shell/BarView.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <optional>
#include <vector>

namespace {

class FrameWindowControllerTest : public FeatureFixture {
  protected:
    FrameWindowController& built() {
        controller.buildWindow();
        controller.bringFrameToFront();
        return controller;
    }

    // The bar's size label.
    QString label() const { return controller.sizeLabel()->text(); }

    FrameWindowController controller{platform, keyLatch, activity, menuKeys};
};

// Waits until `ms` milliseconds have passed since `clock` started.
void waitUntil(const QElapsedTimer& clock, qint64 ms) {
    const qint64 left = ms - clock.elapsed();
    if (left > 0) QTest::qWait(int(left));
}

using StatusFlash = FrameWindowControllerTest;

// Each waits for the label to change and then looks at when it did: a late turn of a
// loaded machine's event loop only makes that later, where the restore's bounds allow.
TEST_F(StatusFlash, SizeTextComesBackAfterTwoAndAHalfSeconds) {
    FrameWindowController& frame = built();
    const QString sizeText = label();
    QElapsedTimer clock;
    clock.start();
    frame.flash(QStringLiteral("Hello ✓"));
    EXPECT_EQ(label(), QStringLiteral("Hello ✓"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label() != QStringLiteral("Hello ✓"); }, 10000));
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(label(), sizeText);
}

TEST_F(StatusFlash, AnEarlierFlashesRestoreClearsALaterMessage) {
    FrameWindowController& frame = built();
    const QString sizeText = label();
    QElapsedTimer clock;
    clock.start();
    frame.flash(QStringLiteral("first"));
    waitUntil(clock, 1000);
    const qint64 secondAt = clock.elapsed();
    frame.flash(QStringLiteral("second"));
    // The first flash's restore, at 2.5 s, clears the second message before its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label() != QStringLiteral("second"); }, 10000));
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_LT(clock.elapsed(), secondAt + 2500);
    EXPECT_EQ(label(), sizeText);
    const qint64 thirdAt = clock.elapsed();
    frame.flash(QStringLiteral("third"));
    // The second flash's own restore clears the third message early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label() != QStringLiteral("third"); }, 10000));
    EXPECT_GE(clock.elapsed(), secondAt + 2500);
    EXPECT_LT(clock.elapsed(), thirdAt + 2500);
    EXPECT_EQ(label(), sizeText);
}

// A message counts its time from when it is drawn: one that comes while the frame is
// hidden, or before the bar exists (trouble found at start-up), is still there for its
// whole time once the frame shows, and one held behind it follows for its own.
TEST_F(StatusFlash, MessagesThatCameWhileTheFrameCouldNotBeSeenStayTheirWholeTimeOnceShown) {
    const auto expectShownInTurn = [&](const QStringList& messages) {
        controller.bringFrameToFront();
        QElapsedTimer clock;
        clock.start();
        qint64 from = 0;
        for (const QString& message : messages) {
            EXPECT_EQ(label(), message);
            ASSERT_TRUE(QTest::qWaitFor([&] { return label() != message; }, 10000));
            EXPECT_GE(clock.elapsed() - from, 2500) << message.toStdString();
            from = clock.elapsed();
        }
        EXPECT_TRUE(label().startsWith(QStringLiteral("Portrait"))) << label().toStdString();
    };
    // Before the bar exists: held until it is built, then until the frame shows.
    controller.flash(QStringLiteral("found at start-up"));
    controller.buildWindow();
    QTest::qWait(3000);
    expectShownInTurn({QStringLiteral("found at start-up")});

    // While the frame is hidden.
    controller.hideFrame();
    controller.flash(QStringLiteral("first while hidden"));
    controller.flash(QStringLiteral("second while hidden"));
    QTest::qWait(3000);
    expectShownInTurn({QStringLiteral("first while hidden"), QStringLiteral("second while hidden")});
}

TEST_F(StatusFlash, ALayoutReplacesTheMessageAtOnce) {
    FrameWindowController& frame = built();
    frame.flash(QStringLiteral("message"));
    frame.makeLarger();
    EXPECT_TRUE(label().startsWith(QStringLiteral("Portrait"))) << label().toStdString();
}

using BarSide = FrameWindowControllerTest;

TEST_F(BarSide, DraggingPastTheBottomPutsTheBarOnTopAndPastTheTopBack) {
    FrameWindowController& frame = built();
    const std::optional<Rect> visible = visibleFrame(screenOf(frame.window()));
    ASSERT_TRUE(visible);
    // A landscape frame, short enough to leave room above and below.
    frame.rotatePhone();
    frame.resetDefaultSize();
    Rect placed = globalFrame(frame.window());
    ASSERT_LT(placed.height + 20, visible->height);

    struct Row {
        const char* name;
        double bottom; // the frame's bottom relative to the visible bottom
        bool above;
    };
    const Row rows[] = {
        {"10 below the bottom", -10, true},
        {"back inside: the bar stays on top", 5, true},
        {"4 below the top, room below", visible->height - placed.height + 4, false},
        {"bottom exactly on the visible bottom", 0, false},
        {"1 below the bottom", -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        placed.y = visible->minY() + row.bottom;
        setGlobalFrame(frame.window(), placed);
        QTest::qWait(20);
        EXPECT_EQ(frame.barAbovePhone(), row.above);
        // The bar is at the top of the window (Qt y 0) when above the phone.
        EXPECT_EQ(frame.barView()->y() == 0, row.above);
    }
}

// Each row: what watches when the feature asks for the plain area, what it asks, and what
// the phone view then shows. The area stays plain while either still watches, whatever
// order they end in.
TEST_F(FrameWindowControllerTest, ThePlainAreaStaysWhileARecordingOrSceneSnapWatches) {
    struct Row {
        const char* name;
        bool recording;
        bool sceneWatching;
        bool asked;
        bool plain;
    };
    const Row rows[] = {
        {"a recording starts", true, false, true, true},
        {"Scene Snap starts", false, true, true, true},
        {"the recording ends, Scene Snap watches", false, true, false, true},
        {"Scene Snap ends, the recording runs", true, false, false, true},
        {"the last one ends", false, false, false, false},
    };
    FrameWindowController& frame = built();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        activity.setRecording(row.recording);
        activity.setSceneWatching(row.sceneWatching);
        frame.setPlainScreenArea(row.asked);
        EXPECT_EQ(frame.phoneView()->plainScreenArea(), row.plain);
    }
}

TEST_F(FrameWindowControllerTest, ARunningRecordingLocksTheFrameAndSceneSnapDoesNot) {
    FrameWindowController& frame = built();
    const Rect start = globalFrame(frame.window());
    activity.setSceneWatching(true);
    EXPECT_FALSE(frame.geometryLocked());
    activity.setRecording(true);
    EXPECT_TRUE(frame.geometryLocked());
    frame.makeLarger();
    frame.rotatePhone();
    EXPECT_EQ(globalFrame(frame.window()), start);
    EXPECT_FALSE(frame.isLandscape());

    activity.setRecording(false);
    frame.makeLarger();
    EXPECT_EQ(globalFrame(frame.window()).width, start.width + 40);
    // The frame window carries the menu's keys.
    EXPECT_EQ(menuKeys.windows, std::vector<QWidget*>{frame.window()});
}

} // namespace
