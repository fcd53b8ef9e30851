// A held Return that started something reaches no other program while it stays down,
// with the server's auto-repeat on, whether the focus moves to that program during the
// hold or our window goes away and the window manager hands the focus on.
#include "TestSupport.h"
#include "core/KeyLatch.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

// Another program's window that reports each Return it receives.
class ReturnCountingProgram {
  public:
    explicit ReturnCountingProgram(const QRect& geometry) {
        process_.start(testsupport::builtProgram(QStringLiteral("tests/caselume-test-window")),
                       {QString::number(geometry.x()), QString::number(geometry.y()),
                        QString::number(geometry.width()), QString::number(geometry.height())});
        ready_ = QTest::qWaitFor([&] { return output().contains("ready"); }, 20000);
    }
    ~ReturnCountingProgram() {
        process_.kill();
        process_.waitForFinished();
    }

    bool isReady() const { return ready_; }
    qint64 processId() const { return process_.processId(); }
    int returns() { return int(output().count("Return")); }

  private:
    const QByteArray& output() {
        output_ += process_.readAllStandardOutput();
        return output_;
    }

    QProcess process_;
    QByteArray output_;
    bool ready_ = false;
};

// Counts every key press the X server sends this program, whichever window (or the root,
// while the keyboard is held) it is reported on.
class RawKeyPresses : public QAbstractNativeEventFilter {
  public:
    RawKeyPresses() { QAbstractEventDispatcher::instance()->installNativeEventFilter(this); }
    ~RawKeyPresses() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            ++count;
        return false;
    }
    int count = 0;
};

// Our window: Return starts something once per press, as the frame and the preview do.
class ActingWindow : public QWidget {
  public:
    explicit ActingWindow(KeyLatch& latch)
        : latch_(latch) {}
    int actions = 0;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return && latch_.take(Qt::Key_Return)) ++actions;
    }

  private:
    KeyLatch& latch_;
};

QString windowOf(qint64 pid) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).first().trimmed();
}

enum class FocusMove { toTheOtherProgram, byOurWindowGoing };

TEST(KeyLatchX11, AHeldReturnReachesNoOtherProgramWhenTheFocusMovesToIt) {
    // Repeats start soon and come often, so that any gap in the hold lets one through.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xset"), {"r", "on"}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xset"), {"r", "rate", "200", "50"}), 0);
    const auto repeatBack = qScopeGuard([] { QProcess::execute(QStringLiteral("xset"), {"r", "rate"}); });

    for (const FocusMove move : {FocusMove::toTheOtherProgram, FocusMove::byOurWindowGoing}) {
        SCOPED_TRACE(move == FocusMove::toTheOtherProgram ? "focus moved" : "window gone");
        ReturnCountingProgram other(QRect(100, 100, 400, 300));
        ASSERT_TRUE(other.isReady());
        const QString otherWindow = windowOf(other.processId());
        ASSERT_FALSE(otherWindow.isEmpty());

        KeyLatch latch;
        ActingWindow ours(latch);
        ours.setGeometry(700, 100, 400, 300);
        ours.show();
        ours.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ours));
        RawKeyPresses presses;

        ASSERT_TRUE(testsupport::xdotoolSucceeds({"keydown", "Return"}));
        auto releaseReturn = qScopeGuard([] { (void)testsupport::xdotoolSucceeds({"keyup", "Return"}); });
        // The key acts once, and its repeats keep coming to our window, which stays the
        // active one while the keyboard is held.
        ASSERT_TRUE(QTest::qWaitFor([&] { return presses.count >= 30; }, 5000));
        EXPECT_EQ(ours.actions, 1);
        EXPECT_TRUE(latch.isSpent(Qt::Key_Return));
        EXPECT_TRUE(latch.holdsKeyboard());
        EXPECT_TRUE(ours.isActiveWindow());

        if (move == FocusMove::toTheOtherProgram)
            ASSERT_TRUE(testsupport::xdotoolSucceeds({"windowactivate", "--sync", otherWindow}));
        else
            ours.hide();
        // Held through many more repeats, none of which may go to the other program.
        const int before = presses.count;
        EXPECT_TRUE(QTest::qWaitFor([&] { return presses.count >= before + 25; }, 5000))
            << "the repeats after the move reach the held keyboard";
        EXPECT_TRUE(latch.holdsKeyboard());

        releaseReturn.dismiss();
        ASSERT_TRUE(testsupport::xdotoolSucceeds({"keyup", "Return"}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !latch.holdsKeyboard() && !latch.isSpent(Qt::Key_Return); }, 2000));
        // The other program has the keys now: a fresh press reaches it, and only that one.
        ASSERT_TRUE(testsupport::xdotoolSucceeds({"windowactivate", "--sync", otherWindow}));
        ASSERT_TRUE(testsupport::xdotoolSucceeds({"key", "Return"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return other.returns() >= 1; }, 5000));
        EXPECT_EQ(other.returns(), 1) << "no Return reached it during the hold";
        EXPECT_EQ(ours.actions, 1);
    }
}

} // namespace
