// Fit, snap and balance through the controller, on the offscreen platform with a
// window list of the test's own.
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "fakes/CaptureCommandsFixture.h"

#include "RectTestSupport.h"

#include <QCoreApplication>
#include <QTest>

namespace {

using FrameFitting = CaptureCommandsFixture;

// A window list entry at Qt's top-left global coordinates.
WindowInfo otherWindow(std::uint32_t number, const QRectF& qtBounds, const QString& owner,
                       std::int32_t pid = 4242, int layer = WindowInfo::LAYER_NORMAL) {
    return FakeWindowList::window(number, qtBounds, owner, pid, layer);
}

TEST_F(FrameFitting, FitMovesTheFrameInsideTheWindowItOverlapsMost) {
    AppDelegate& app = start();
    app.frame().rotatePhone(); // landscape: the offscreen screen is too low for portrait candidates
    QTest::qWait(300);
    app.frame().setBarAbovePhone(true);
    const double H = globalSpaceHeight();
    const QRectF frameQt = toQtRectF(globalFrame(app.frame().window()), H);
    const auto pid = std::int32_t(QCoreApplication::applicationPid());
    windowList->windows = {
        // In front and under the frame, but ours, a panel, or too small: never chosen.
        otherWindow(1, frameQt.adjusted(-40, -40, 40, 40), "Caselume", pid),
        otherWindow(2, frameQt.adjusted(-40, -40, 40, 40), "Panel", 4242, WindowInfo::LAYER_DOCK),
        otherWindow(3, QRectF(frameQt.topLeft(), QSizeF(200, 200)), "Tiny"),
        // Overlaps nothing, then the one under the frame.
        otherWindow(4, QRectF(0, 0, 320, 300), "Far"),
        otherWindow(5, QRectF(frameQt.center() - QPointF(300, 180), QSizeF(600, 360)), "Browser"),
    };

    app.contentFitting().smartFit();
    EXPECT_FALSE(app.frame().barAbovePhone());
    const Rect target = fromQtRect(windowList->windows[4].bounds, H);
    // The frame glides there; once it stands it fills the target's height less 28 points,
    // and the bar says where it went (the glide's layouts must not have eaten the message).
    QTRY_COMPARE_WITH_TIMEOUT(globalFrame(app.frame().window()).height, target.height - 28, 2000);
    QTest::qWait(100);
    EXPECT_EQ(label().toStdString(), "Fit to Browser ✓");
    const Rect fitted = globalFrame(app.frame().window());
    EXPECT_NEAR(fitted.midX(), target.midX(), 1);
    EXPECT_NEAR(fitted.midY(), target.midY(), 1);
    EXPECT_GE(fitted.minX(), target.minX() + 14 - 1);
    EXPECT_LE(fitted.maxX(), target.maxX() - 14 + 1);
}

TEST_F(FrameFitting, WithoutACandidateFitAndSnapSaySoAndLeaveTheFrame) {
    AppDelegate& app = start();
    const Rect before = globalFrame(app.frame().window());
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
        app.contentFitting().smartFit();
        EXPECT_EQ(label(), QStringLiteral("No window found underneath")) << row.name;
        app.contentFitting().snapFrameToFrontWindow();
        EXPECT_EQ(label(), QStringLiteral("No window to snap to")) << row.name;
        EXPECT_EQ(globalFrame(app.frame().window()), before) << row.name;
    }
}

TEST_F(FrameFitting, SnapCentresOnTheFrontWindowAndKeepsTheBarSide) {
    AppDelegate& app = start();
    app.frame().rotatePhone();
    QTest::qWait(300);
    app.frame().setBarAbovePhone(true);
    windowList->windows = {otherWindow(7, {100, 40, 500, 520}, "Editor"),
                           otherWindow(8, {0, 0, 700, 500}, "Back")};
    app.contentFitting().snapFrameToFrontWindow();
    EXPECT_EQ(label(), QStringLiteral("Snapped to front window ✓"));
    EXPECT_TRUE(app.frame().barAbovePhone());
    const Rect front = fromQtRect(QRectF(100, 40, 500, 520), globalSpaceHeight());
    const Rect snapped = globalFrame(app.frame().window());
    // In landscape the width decides: the frame is exactly as wide as the window.
    EXPECT_NEAR(snapped.width, front.width, 1);
    EXPECT_NEAR(snapped.midX(), front.midX(), 1);
    EXPECT_NEAR(snapped.midY(), front.midY(), 1);
}

TEST_F(FrameFitting, BalanceGivesThePhoneScreen80PercentOfTheVisibleHeight) {
    AppDelegate& app = start();
    app.frame().rotatePhone();
    QTest::qWait(300);
    app.contentFitting().balanceFrame();
    EXPECT_EQ(label(), QStringLiteral("Balanced — centered with room to breathe ✓"));
    const Rect visible = *app.frame().visibleFrame();
    const Rect balanced = globalFrame(app.frame().window());
    EXPECT_NEAR(balanced.midX(), visible.midX(), 1);
    EXPECT_NEAR(balanced.midY(), visible.midY(), 1);
    EXPECT_NEAR(app.frame().phoneScreenArea().height,
                std::min(0.8 * visible.height, (visible.width - 24) / app.frame().screenRatio()), 1);
}

} // namespace
