// The real hot key on a real X server, all the way to the controller's Capture.
#include "platform/GlobalHotKey.h"
#include "shell/ShellFixture.h"

#include <QProcess>
#include <QTest>

namespace {

class GlobalHotkeyOnX : public ShellFixture {
  protected:
    void preparePlatform(Platform& platform) override { platform.hotKey = createGlobalHotKey(); }

    // Presses the combination as a user would, the event loop turning meanwhile.
    static void pressHotKey() {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
        ASSERT_TRUE(xdotool.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }
};

TEST_F(GlobalHotkeyOnX, APressStartsACaptureOnlyWhileTheSettingIsOn) {
    settings.setBoolean(QStringLiteral("globalHotkeyEnabled"), true);
    AppDelegate& app = start();
    ASSERT_TRUE(app.frame().window()->isVisible());

    pressHotKey();
    // Capture hides the frame and holds the grab for 0.4 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.captureRoad().grabPending(); }, 3000));
    EXPECT_FALSE(app.frame().window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    EXPECT_TRUE(app.frame().window()->isVisible());

    QAction* item = menuItem(QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"));
    ASSERT_NE(item, nullptr);
    item->trigger(); // off
    EXPECT_EQ(label(), QStringLiteral("Global hotkey off"));
    pressHotKey();
    QTest::qWait(300);
    EXPECT_FALSE(app.captureRoad().grabPending());
    EXPECT_TRUE(app.frame().window()->isVisible());
}

} // namespace
