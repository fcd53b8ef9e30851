// The built app on a real X server: it starts with the frame centred at its default
// size, a second launch shows the hidden frame of the first and exits, and the frame
// stays above another window.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Bounds only for a hang: on a busy machine of two cores the app takes many seconds to
// start and its window manager as many to map a window.
constexpr int GENEROUS_MS = 60000;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = GENEROUS_MS) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return true;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(GENEROUS_MS);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The app's visible top-level windows, by X window id.
QStringList visibleWindows(qint64 pid) {
    const QString out = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid",
                                                        QString::number(pid), "--class", "caselume"});
    return out.isEmpty() ? QStringList{} : out.split(QLatin1Char('\n'));
}

// Waits until `app` has a visible (mapped) window: xdotool waits for it to be mapped, the
// test only for xdotool, or for the app to end. The app's visible windows then.
QStringList waitForMappedWindow(QProcess& app) {
    QProcess sync;
    sync.start(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--pid",
                                           QString::number(app.processId()), "--class", "caselume"});
    QElapsedTimer timer;
    timer.start();
    while (!sync.waitForFinished(100)) {
        if (app.state() != QProcess::Running || timer.elapsed() > GENEROUS_MS) {
            sync.kill();
            sync.waitForFinished();
            return {};
        }
    }
    return visibleWindows(app.processId());
}

// A window's frame in root coordinates, from xwininfo.
QRect geometry(const QString& window) {
    const QStringList lines = run(QStringLiteral("xwininfo"), {"-id", window}).split(QLatin1Char('\n'));
    auto field = [&](const char* name) {
        for (const QString& line : lines)
            if (line.trimmed().startsWith(QLatin1String(name)))
                return line.section(QLatin1Char(':'), 1).trimmed().toInt();
        return -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// The client windows from bottom to top.
QStringList stacking() {
    const QString out = run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    QStringList ids;
    for (const QString& part : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

class RunningApp : public ::testing::Test {
  protected:
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcess first;

    void SetUp() override {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        first.setProcessEnvironment(environment());
        first.start(testsupport::builtProgram(QStringLiteral("caselume")), {});
        ASSERT_TRUE(first.waitForStarted());
        const QStringList windows = waitForMappedWindow(first);
        ASSERT_FALSE(windows.isEmpty()) << "the frame window did not appear";
        frame = windows.first();
    }

    void TearDown() override {
        first.kill();
        first.waitForFinished(3000);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    QString frame;
};

TEST_F(RunningApp, StartsWithTheFrameCentredAtItsDefaultSize) {
    // 288 × 710.34 points centred on the 1920 × 1080 screen that openbox leaves whole.
    const QRect frameGeometry = geometry(frame);
    EXPECT_EQ(frameGeometry.size(), QSize(288, 710));
    EXPECT_NEAR(frameGeometry.center().x(), 960, 1);
    EXPECT_NEAR(frameGeometry.center().y(), 540, 1);
}

TEST_F(RunningApp, TheFrameAsksCompositorsForNoShadow) {
    // A shadow would darken the see-through area the user aims with.
    EXPECT_TRUE(waitUntil([&] {
        return run(QStringLiteral("xprop"), {"-id", frame, "_COMPTON_SHADOW"}).endsWith(QLatin1String("= 0"));
    }));
}

TEST_F(RunningApp, SecondLaunchShowsTheHiddenFrameAndExits) {
    // ✕ sits at the right end of the bar's button row: x 254-284, 9-33 above the bottom.
    const QRect frameGeometry = geometry(frame);
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(frameGeometry.x() + 269),
                                    QString::number(frameGeometry.bottom() - 20), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(first.processId()).isEmpty(); }))
        << "✕ did not hide the frame";
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(testsupport::builtProgram(QStringLiteral("caselume")), {});
    ASSERT_TRUE(second.waitForFinished(GENEROUS_MS));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !visibleWindows(first.processId()).isEmpty(); }))
        << "the first instance did not show its frame again";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(RunningApp, FrameStaysOnEveryDesktopAfterItWasHiddenAndShownAgain) {
    const auto desktop = [&] { return run(QStringLiteral("xprop"), {"-id", frame, "_NET_WM_DESKTOP"}); };
    const QString everyDesktop = QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
    ASSERT_TRUE(waitUntil([&] { return desktop() == everyDesktop; })) << desktop().toStdString();

    // Hidden by ✕ (as a capture hides it), then shown again by a second launch.
    const QRect frameGeometry = geometry(frame);
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(frameGeometry.x() + 269),
                                    QString::number(frameGeometry.bottom() - 20), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(first.processId()).isEmpty(); }));
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(testsupport::builtProgram(QStringLiteral("caselume")), {});
    ASSERT_TRUE(second.waitForFinished(GENEROUS_MS));
    ASSERT_TRUE(waitUntil([&] { return !visibleWindows(first.processId()).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return desktop() == everyDesktop; })) << desktop().toStdString();
}

TEST_F(RunningApp, FrameStaysAboveAnotherWindow) {
    const QRect frameGeometry = geometry(frame);
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setGeometry(frameGeometry.adjusted(-50, -50, 50, 50));
    other.show();
    other.raise();
    other.activateWindow();
    const QString otherId = QString::number(other.winId());
    ASSERT_TRUE(waitUntil([&] { return stacking().contains(otherId); }));
    run(QStringLiteral("xdotool"), {"windowactivate", "--sync", otherId});
    run(QStringLiteral("xdotool"), {"windowraise", otherId});
    QCoreApplication::processEvents();
    QThread::msleep(300);
    const QStringList order = stacking();
    ASSERT_TRUE(order.contains(frame));
    EXPECT_GT(order.indexOf(frame), order.indexOf(otherId)) << order.join(QLatin1Char(' ')).toStdString();
}

} // namespace
