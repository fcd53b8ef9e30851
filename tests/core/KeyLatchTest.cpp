// A key that started something stays spent until it is let go, also when its release
// reaches no window of ours, and the keyboard is held from its press for as long as it
// is down.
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
    int looks = 0;
    int holds = 0;
    int releases = 0;
    bool held = false;

    KeyLatch::Keyboard keyboard() {
        return {[this](int) {
                    ++looks;
                    return down;
                },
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

TEST(KeyLatch, TheKeyboardIsHeldFromThePressUntilTheKeyIsUpWhereverTheFocusGoes) {
    FakeKeyboard keys;
    KeyLatch latch(keys.keyboard());
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Held before take() returns, so before the frame goes away for a grab.
    ASSERT_TRUE(latch.take(Qt::Key_Return));
    EXPECT_TRUE(keys.held) << "held at once";
    EXPECT_TRUE(latch.holdsKeyboard());

    // Our window going and coming back changes nothing while the key stays down.
    window.hide();
    const int looks = keys.looks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.looks >= looks + 3; }, 1000));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(keys.held);
    EXPECT_TRUE(latch.isSpent(Qt::Key_Return));

    // Let go where no window of ours saw it.
    keys.down = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !latch.isSpent(Qt::Key_Return); }, 1000));
    EXPECT_FALSE(keys.held);
    EXPECT_FALSE(latch.holdsKeyboard());
    EXPECT_EQ(keys.holds, 1);
    EXPECT_EQ(keys.releases, 1);

    // A press Qt saw of a key that is not down (sent by a program) holds nothing.
    ASSERT_TRUE(latch.take(Qt::Key_Return));
    EXPECT_FALSE(keys.held);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !latch.isSpent(Qt::Key_Return); }, 1000));
    EXPECT_EQ(keys.holds, 1);
}

} // namespace
