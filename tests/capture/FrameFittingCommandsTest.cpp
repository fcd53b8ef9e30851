// Fit, snap and balance on their feature, on the offscreen platform with a window list
// of the test's own and a frame window that records where it was asked to go.
#include "capture/CaptureFixture.h"
#include "core/FrameRule.h"
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"

#include "RectTestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

namespace {

class FrameFitting : public CaptureFixture {
  protected:
    void SetUp() override {
        frame.makeWindow();
        frame.visible = visibleFrame(frame.frameScreen());
        contentFitting().registerCommands(commands);
    }

    // Landscape, as the frame first stands once turned: the offscreen screen is too low
    // for portrait candidates.
    void turnToLandscape() {
        frame.ratio = screenRatio(portraitRatio(style.model), /*isLandscape=*/true);
        setGlobalFrame(frame.window.get(), frameForWidth(560 + 2 * BEZEL, frame.visible->center(),
                                                         frame.ratio, frame.visible, false));
    }
};

// A window list entry at Qt's top-left global coordinates.
WindowInfo otherWindow(std::uint32_t number, const QRectF& qtBounds, const QString& owner,
                       std::int32_t pid = 4242, int layer = WindowInfo::LAYER_NORMAL) {
    return FakeWindowList::window(number, qtBounds, owner, pid, layer);
}

TEST_F(FrameFitting, FitMovesTheFrameInsideTheWindowItOverlapsMost) {
    turnToLandscape();
    frame.barAbove = true;
    const double H = globalSpaceHeight();
    const QRectF frameQt = toQtRectF(globalFrame(frame.window.get()), H);
    const auto pid = std::int32_t(QCoreApplication::applicationPid());
    windowList->windows = {
        // In front and under the frame, but ours, a panel, or too small: never chosen.
        otherWindow(1, frameQt.adjusted(-40, -40, 40, 40), "Caselume", pid),
        otherWindow(2, frameQt.adjusted(-40, -40, 40, 40), "Panel", 4242, WindowInfo::LAYER_DOCK),
        otherWindow(3, QRectF(frameQt.topLeft(), QSizeF(200, 200)), "Tiny"),
        // Overlaps less, then the one under the frame.
        otherWindow(4, QRectF(0, 0, 320, 300), "Far"),
        otherWindow(5, QRectF(frameQt.center() - QPointF(300, 180), QSizeF(600, 360)), "Browser"),
    };

    frame.holdPlacements = true;
    runCommand(MenuRow::fitToWindowUnderneath);
    EXPECT_FALSE(frame.barAbove);
    const Rect target = fromQtRect(windowList->windows[4].bounds, H);
    // The frame glides there; once it stands it fills the target's height less 28 points,
    // and the bar says where it went: the message waits for the glide, whose layouts would
    // overwrite it.
    ASSERT_EQ(frame.placedFrames.size(), 1u);
    EXPECT_TRUE(frame.flashes.isEmpty());
    ASSERT_EQ(frame.heldPlacements.size(), 1u);
    frame.heldPlacements.front()();
    EXPECT_EQ(label().toStdString(), "Fit to Browser ✓");
    EXPECT_EQ(frame.events, (QStringList{"place", "flash:Fit to Browser ✓"}));
    const Rect fitted = frame.placedFrames.back();
    EXPECT_NEAR(fitted.height, target.height - 28, 1);
    EXPECT_NEAR(fitted.midX(), target.midX(), 1);
    EXPECT_NEAR(fitted.midY(), target.midY(), 1);
    EXPECT_GE(fitted.minX(), target.minX() + 14 - 1);
    EXPECT_LE(fitted.maxX(), target.maxX() - 14 + 1);
}

TEST_F(FrameFitting, WithoutACandidateFitAndSnapSaySoAndLeaveTheFrame) {
    const auto pid = std::int32_t(QCoreApplication::applicationPid());
    struct Row {
        const char* name;
        std::vector<WindowInfo> windows;
        bool available;
    };
    const std::vector<Row> rows = {
        {"no window server", {}, false},
        {"only our own and tiny windows",
         {otherWindow(1, {0, 0, 700, 500}, "Caselume", pid), otherWindow(2, {0, 0, 40, 40}, "Tiny")},
         true},
    };
    for (const Row& row : rows) {
        windowList->windows = row.windows;
        windowList->available = row.available;
        runCommand(MenuRow::fitToWindowUnderneath);
        EXPECT_EQ(label(), QStringLiteral("No window found underneath")) << row.name;
        runCommand(MenuRow::snapFrameToFrontWindow);
        EXPECT_EQ(label(), QStringLiteral("No window to snap to")) << row.name;
        EXPECT_TRUE(frame.placedFrames.empty()) << row.name;
    }
}

TEST_F(FrameFitting, SnapCentresOnTheFrontWindowAndKeepsTheBarSide) {
    turnToLandscape();
    frame.barAbove = true;
    windowList->windows = {otherWindow(7, {100, 40, 500, 520}, "Editor"),
                           otherWindow(8, {0, 0, 700, 500}, "Back")};
    runCommand(MenuRow::snapFrameToFrontWindow);
    EXPECT_EQ(label(), QStringLiteral("Snapped to front window ✓"));
    EXPECT_TRUE(frame.barAbove);
    const Rect front = fromQtRect(QRectF(100, 40, 500, 520), globalSpaceHeight());
    ASSERT_EQ(frame.placedFrames.size(), 1u);
    const Rect snapped = frame.placedFrames.back();
    // In landscape the width decides: the frame is exactly as wide as the window.
    EXPECT_NEAR(snapped.width, front.width, 1);
    EXPECT_NEAR(snapped.midX(), front.midX(), 1);
    EXPECT_NEAR(snapped.midY(), front.midY(), 1);
}

TEST_F(FrameFitting, BalanceGivesThePhoneScreen80PercentOfTheVisibleHeight) {
    turnToLandscape();
    runCommand(MenuRow::balanceFrame);
    EXPECT_EQ(label(), QStringLiteral("Balanced — centered with room to breathe ✓"));
    const Rect visible = *frame.visible;
    ASSERT_EQ(frame.placedFrames.size(), 1u);
    const Rect balanced = frame.placedFrames.back();
    EXPECT_NEAR(balanced.midX(), visible.midX(), 1);
    EXPECT_NEAR(balanced.midY(), visible.midY(), 1);
    // The phone's screen is the frame less its bezels, gap and bar.
    EXPECT_NEAR(balanced.height - FRAME_CHROME_H,
                std::min(0.8 * visible.height, (visible.width - 24) / frame.ratio), 1);
}

} // namespace
