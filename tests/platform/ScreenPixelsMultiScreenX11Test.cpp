// The point/X-pixel conversion against a real X server with two 1920×1080 monitors side
// by side, run once per scale setting (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS).
#include "platform/ScreenPixels.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ScreenPixelsMultiScreen, EachScreenCoversItsMonitorInXPixels) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const ScreenPixelMap screens = ScreenPixelMap::current();
    ASSERT_EQ(screens.screens().size(), 2u);
    std::vector<QRect> monitors;
    for (const ScreenSpace& screen : screens.screens()) monitors.push_back(wholePixels(screen.pixels()));
    std::sort(monitors.begin(), monitors.end(), [](QRect a, QRect b) { return a.x() < b.x(); });
    EXPECT_EQ(monitors[0], QRect(0, 0, 1920, 1080));
    EXPECT_EQ(monitors[1], QRect(1920, 0, 1920, 1080));
}

// The window manager may leave a window at any X pixel, also one that is no whole point.
TEST(ScreenPixelsMultiScreen, AWindowAreaComesFromTheWindowsRealXPixelPosition) {
    for (const QPoint target : {QPoint(1001, 301), QPoint(1920 + 1001, 301), QPoint(1920 + 40, 77)}) {
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowmove"), QString::number(window.winId()),
                           QString::number(target.x()), QString::number(target.y())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowPixelOrigin(&window) == target; }, 3000))
            << target.x() << "," << target.y();
        QTest::qWait(100);

        const double ratio = window.screen()->devicePixelRatio();
        const QRect area = windowAreaInPixels(&window, QRectF(10, 20, 50, 60));
        // Each edge on its own, so that the area's edges fall where the window's hole has them.
        const QRect expected(target + QPoint(std::lround(10 * ratio), std::lround(20 * ratio)),
                             target + QPoint(std::lround(60 * ratio) - 1, std::lround(80 * ratio) - 1));
        EXPECT_EQ(area, expected) << target.x() << "," << target.y() << " at ratio " << ratio;
    }
}

} // namespace
