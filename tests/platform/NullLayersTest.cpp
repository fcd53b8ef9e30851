// Off X11 (here: Qt's offscreen platform) the layers that need the X server say so
// instead of failing.
#include "platform/GlobalHotKey.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(NullLayersTest, HotKeyIsUnavailable) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto hotKey = createGlobalHotKey();
    EXPECT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::unavailable);
    EXPECT_FALSE(hotKey->isRegistered());
    hotKey->unregisterHotKey();
}

TEST(NullLayersTest, WindowListGivesNone) {
    EXPECT_FALSE(createWindowList()->onScreenWindows());
}

TEST(NullLayersTest, AllDesktopsHintIsANoOp) {
    QWidget window;
    window.show();
    setOnAllDesktops(&window);
    setOnAllDesktops(nullptr);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
