// Fitting the frame to another program's window on a real X server (Xvfb + openbox).
#include "capture/FrameFitting.h"
#include "capture/ScreenAreas.h"
#include "core/ScreenCoordinates.h"
#include "fakes/FakeWindowList.h"
#include "platform/WindowList.h"

#include "RectTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

constexpr double PORTRAIT = 1179.0 / 2556.0;

TEST(FrameFittingX11, FitMovesTheFrameOntoTheWindowUnderIt) {
    testsupport::OtherProgramWindow other(QRect(400, 100, 900, 900));
    ASSERT_TRUE(other.isReady());

    // Our own frame-shaped window, partly over the other program's window.
    QWidget frame(nullptr, Qt::FramelessWindowHint);
    frame.setGeometry(1100, 200, 288, 710);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // Listed once the window manager has taken both windows in.
    std::optional<std::vector<WindowInfo>> windows;
    auto otherIn = [&](const std::vector<WindowInfo>& list) {
        return std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) {
            return w.ownerPid && *w.ownerPid == other.processId();
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        windows = createWindowList()->onScreenWindows(true);
        return windows && otherIn(*windows) != windows->end();
    }));
    const auto otherWindow = otherIn(*windows);

    const double firstScreenHeight = globalSpaceHeight();
    const std::optional<FitTarget> target = bestWindowUnderPhone(
        *windows, QCoreApplication::applicationPid(), globalFrame(&frame), firstScreenHeight, PORTRAIT);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->rect, flippedRect(windowBounds(*otherWindow), firstScreenHeight));

    const Rect fitted =
        smartFitFrame(target->rect, currentScreenAreas(), visibleFrame(screenOf(&frame)), PORTRAIT);
    const Rect before = globalFrame(&frame);
    setGlobalFrame(&frame, fitted);
    // Moved once the window manager has let it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return globalFrame(&frame) != before; }));
    const Rect placed = globalFrame(&frame);
    EXPECT_GE(placed.minX(), target->rect.minX() + 13);
    EXPECT_LE(placed.maxX(), target->rect.maxX() - 13);
    EXPECT_GE(placed.minY(), target->rect.minY() + 13);
    EXPECT_LE(placed.maxY(), target->rect.maxY() - 13);
    EXPECT_NEAR(placed.midX(), target->rect.midX(), 1);
}

// A window of ours whose process the server cannot tell (no _NET_WM_PID, no X-Resource
// answer) is still ours: it is known by its window id.
TEST(FrameFittingX11, OurWindowWithoutAProcessIsNeverTheFrontWindow) {
    QWidget ours(nullptr, Qt::FramelessWindowHint);
    ours.setGeometry(100, 100, 400, 400);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));

    FakeWindowList list;
    WindowInfo unknownOwner = FakeWindowList::window(std::uint32_t(ours.winId()), QRectF(100, 100, 400, 400));
    unknownOwner.ownerPid.reset();
    list.windows = {unknownOwner, FakeWindowList::window(77, QRectF(600, 100, 400, 400))};
    const std::optional<FrontWindowInfo> front = queryFrontWindow(&list);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->id, 77u);
}

} // namespace
