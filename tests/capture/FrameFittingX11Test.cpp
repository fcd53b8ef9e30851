// Fitting the frame to another program's window on a real X server (Xvfb + openbox).
#include "capture/FrameFitting.h"
#include "capture/ScreenAreas.h"
#include "platform/WindowList.h"
#include "shell/ScreenCoordinates.h"

#include "RectTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr double PORTRAIT = 1179.0 / 2556.0;

// Run in a child process by the test below: another program's window, managed by
// openbox, at the Qt geometry given in the environment.
TEST(FrameFittingX11, DISABLED_OtherProgramsWindow) {
    const QStringList g = qEnvironmentVariable("CASELUME_TARGET_GEOMETRY").split(',');
    ASSERT_EQ(g.size(), 4);
    QWidget window;
    window.setWindowTitle("Target");
    window.setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    printf("ready\n");
    fflush(stdout);
    QTest::qWait(60000);
}

TEST(FrameFittingX11, FitMovesTheFrameOntoTheWindowUnderIt) {
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CASELUME_TARGET_GEOMETRY", "400,100,900,900");
    other.setProcessEnvironment(env);
    other.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=FrameFittingX11.DISABLED_OtherProgramsWindow", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(other.waitForReadyRead(20000));
    while (!other.readAll().contains("ready") && other.waitForReadyRead(5000)) {
    }
    auto stopOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished();
    });

    // Our own frame-shaped window, partly over the other program's window.
    QWidget frame(nullptr, Qt::FramelessWindowHint);
    frame.setGeometry(1100, 200, 288, 710);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(200);

    const std::optional<std::vector<WindowInfo>> windows = createWindowList()->onScreenWindows(true);
    ASSERT_TRUE(windows);
    const auto otherWindow = std::find_if(windows->begin(), windows->end(), [&](const WindowInfo& w) {
        return w.ownerPid && *w.ownerPid == other.processId();
    });
    ASSERT_NE(otherWindow, windows->end());

    const double firstScreenHeight = globalSpaceHeight();
    const std::optional<FitTarget> target = bestWindowUnderPhone(
        *windows, QCoreApplication::applicationPid(), globalFrame(&frame), firstScreenHeight, PORTRAIT);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->rect, flippedRect(windowBounds(*otherWindow), firstScreenHeight));

    const Rect fitted =
        smartFitFrame(target->rect, currentScreenAreas(), visibleFrame(screenOf(&frame)), PORTRAIT);
    setGlobalFrame(&frame, fitted);
    QTest::qWait(300);
    const Rect placed = globalFrame(&frame);
    EXPECT_GE(placed.minX(), target->rect.minX() + 13);
    EXPECT_LE(placed.maxX(), target->rect.maxX() - 13);
    EXPECT_GE(placed.minY(), target->rect.minY() + 13);
    EXPECT_LE(placed.maxY(), target->rect.maxY() - 13);
    EXPECT_NEAR(placed.midX(), target->rect.midX(), 1);
}

} // namespace
