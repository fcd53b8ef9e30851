/*
 * Checks which Qt platform is chosen for a requested one, and that the built program gives up
 * cleanly when it cannot reach an X server. The first is a plain table; the second starts the
 * program once per case in an environment stripped of display settings.
 */
#include "platform/X11Display.h"

#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(QtPlatformFor, AlwaysXcbUnlessAHeadlessPlatformIsAsked) {
    // A name keeps its options after a colon, but a list with semicolons becomes plain xcb, even
    // when xcb comes first in it.
    const struct {
        const char* requested;
        const char* chosen;
    } cases[] = {
        {"", "xcb"},
        {"wayland", "xcb"},
        {"wayland-egl", "xcb"},
        {"wayland;xcb", "xcb"},
        {"eglfs", "xcb"},
        {"xcb", "xcb"},
        {"xcb:nograb", "xcb:nograb"},
        {"xcb;wayland", "xcb"},
        {"offscreen", "offscreen"},
        {"offscreen:fontengine=freetype", "offscreen:fontengine=freetype"},
        {"minimal", "minimal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtPlatformFor(c.requested), QByteArray(c.chosen)) << "QT_QPA_PLATFORM=" << c.requested;
}

// The built app, started without a reachable X server.
TEST(StartUpWithoutX11, SaysWhatIsNeededAndExitsWithStatusOne) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const struct {
        const char* name;
        QStringList set; // NAME=value
    } cases[] = {
        {"DISPLAY unset", {}},
        {"no server at DISPLAY", {"DISPLAY=:99999"}},
        {"a Wayland session without XWayland",
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed first so that each case starts alike and the one that sets nothing really has no
        // display, whatever the tests themselves run under.
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "CASELUME_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Should it get past the check, it must not touch the user's files.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        // Splits at the first equals sign; the value keeps further ones.
        for (const QString& assignment : c.set)
            environment.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));

        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(testsupport::builtProgram(QStringLiteral("caselume")), {});
        ASSERT_TRUE(app.waitForStarted()) << c.name;
        // A program still running after 15 seconds is ended and reaped before the next case, and
        // reported without stopping the loop.
        if (!app.waitForFinished(15000)) {
            app.kill();
            app.waitForFinished();
            ADD_FAILURE() << c.name << ": still running";
            continue;
        }
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(app.exitCode(), 1) << c.name;
        // The whole output is compared, so an extra warning on standard error fails the case too.
        EXPECT_EQ(app.readAllStandardError(), QByteArray("Caselume needs an X11 display.\n")) << c.name;
        EXPECT_EQ(app.readAllStandardOutput(), QByteArray()) << c.name;
    }
}

} // namespace
