// A key that started something stays spent until it is let go, also when its release
// reaches no window of ours, and the keyboard is held only while it is down with none
// of our windows active.
#include "core/KeyLatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

struct FakeKeyboard {
    std::optional<bool> down = true;
    int holds = 0;
    int releases = 0;
    bool held = false;

    KeyLatch::Keyboard keyboard() {
        return {[this](int) { return down; },
                [this] {
                    ++holds;
                    held = true;
                    return true;
                },
                [this] {
                    ++releases;
                    held = false;
                }};
    }
};

void sendKey(QWidget* window, QEvent::Type type, bool repeat) {
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
    QApplication::sendEvent(window, &event);
}

TEST(KeyLatch, APressActsOnceUntilItsReleaseIsSeen) {
    FakeKeyboard keys;
    keys.down = std::nullopt; // nobody can tell: only the release counts
    KeyLatch latch(keys.keyboard());
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_TRUE(latch.take(Qt::Key_Return));
    EXPECT_FALSE(latch.take(Qt::Key_Return));
    EXPECT_TRUE(latch.take(Qt::Key_Enter)) << "each key on its own";
    // Presses of the spent key, repeats or not, go nowhere; the release between two
    // repeats is not the key coming up.
    for (const bool repeat : {true, false}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        EXPECT_TRUE(QApplication::sendEvent(&window, &press) && press.isAccepted());
        sendKey(&window, QEvent::KeyRelease, true);
    }
    QTest::qWait(60);
    EXPECT_TRUE(latch.isSpent(Qt::Key_Return));
    sendKey(&window, QEvent::KeyRelease, false);
    EXPECT_FALSE(latch.isSpent(Qt::Key_Return));
    EXPECT_TRUE(latch.take(Qt::Key_Return));
    EXPECT_EQ(keys.holds, 0);
}

TEST(KeyLatch, AReleaseSeenNowhereEndsTheSpellAndTheHold) {
    FakeKeyboard keys;
    KeyLatch latch(keys.keyboard());
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ASSERT_TRUE(latch.take(Qt::Key_Return));
    QTest::qWait(60);
    EXPECT_EQ(keys.holds, 0) << "a window of ours has the keys";

    // The frame goes away for a grab while the key is still down.
    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys.held; }, 1000));
    EXPECT_TRUE(latch.holdsKeyboard());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !keys.held; }, 1000));
    EXPECT_TRUE(latch.isSpent(Qt::Key_Return));

    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys.held; }, 1000));
    keys.down = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !latch.isSpent(Qt::Key_Return); }, 1000));
    EXPECT_FALSE(keys.held);
    EXPECT_EQ(keys.holds, 2);
    EXPECT_EQ(keys.releases, 2);
}

} // namespace
