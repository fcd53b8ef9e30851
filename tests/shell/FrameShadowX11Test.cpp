// The see-through screen area under a compositor that draws shadows: what a recording
// or Scene Snap reads there must be the screen below, undimmed.
#include "TestSupport.h"
#include "fakes/FeatureFixture.h"
#include "platform/ScreenRegionGrabber.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool compositingManagerRuns() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const char* name = "_NET_WM_CM_S0";
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    auto* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(atom);
    free(reply);
    xcb_disconnect(connection);
    return owned;
}

struct Compositor {
    const char* name;
    const char* program;
    QStringList arguments;
};

// Mean of the absolute channel differences from `want`.
double meanDifference(const QImage& image, QRgb want) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y);
            sum += std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                   std::abs(qBlue(got) - qBlue(want));
        }
    return sum / (3.0 * image.width() * image.height());
}

class FrameShadowX11 : public FeatureFixture, public ::testing::WithParamInterface<Compositor> {};

// As a recording or Scene Snap reads it: the phone's screen area, from the root window,
// with the frame up and the hole plain. The compositor runs before the app starts, as on a
// desktop, and draws shadows.
TEST_P(FrameShadowX11, TheSeeThroughAreaShowsTheScreenUndimmed) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const Compositor& param = GetParam();
    QProcess compositor;
    const auto stop = qScopeGuard([&] {
        compositor.kill();
        compositor.waitForFinished();
    });
    if (param.program) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(param.program)).isEmpty())
            GTEST_SKIP() << param.program << " is not installed";
        compositor.start(QString::fromLatin1(param.program), param.arguments);
        ASSERT_TRUE(compositor.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor(compositingManagerRuns, 5000)) << param.program << " did not start";
    }

    const QRect under(200, 60, 1200, 960);
    testsupport::OtherProgramWindow white(under, QStringLiteral("#ffffff"));
    ASSERT_TRUE(white.isReady());
    // Built and shown as at start-up.
    FrameWindowController frame(platform, keyLatch, activity, menuKeys);
    frame.buildWindow();
    frame.bringFrameToFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.window()));
    frame.setPlainScreenArea(true);
    const QRect area = frame.phoneScreenAreaInPixels();
    ASSERT_TRUE(under.contains(area));

    ScreenRegionReader reader;
    // The bezel just beside the area: once it shows, the window is drawn, and the
    // compositor's shadow with it.
    const QRect withBezel = area.adjusted(-6, -6, 6, 6);
    const auto frameDrawn = [&] {
        const std::optional<QImage> pixels = reader.read(withBezel);
        return pixels && pixels->pixel(2, pixels->height() / 2) != qRgb(255, 255, 255);
    };
    // Shown at start-up, then hidden and shown again as around a capture: each map gets a
    // new window-manager frame.
    for (const char* round : {"first show", "shown again"}) {
        ASSERT_TRUE(QTest::qWaitFor(frameDrawn, 3000)) << round << ": the frame never showed";
        // A shadow comes with the frame's first drawing and stays until the compositor is
        // told otherwise: give that a moment.
        double mean = 255;
        (void)QTest::qWaitFor(
            [&] {
                const std::optional<QImage> pixels = reader.read(area);
                mean = pixels ? meanDifference(*pixels, qRgb(255, 255, 255)) : 255;
                return mean < 1.0;
            },
            2500);
        std::printf("%s, %s: mean difference of the screen area from the white below: %.2f\n", param.name,
                    round, mean);
        EXPECT_LT(mean, 1.0) << round;

        frame.window()->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frameDrawn(); }, 3000));
        frame.window()->show();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, FrameShadowX11,
    ::testing::Values(Compositor{"none", nullptr, {}},
                      Compositor{"xcompmgr", "xcompmgr", {QStringLiteral("-c")}},
                      // No configuration file, and a backend that needs no GL.
                      Compositor{"picom",
                                 "picom",
                                 {QStringLiteral("--shadow"), QStringLiteral("--backend"),
                                  QStringLiteral("xrender"), QStringLiteral("--config"),
                                  QStringLiteral("/dev/null")}}),
    [](const ::testing::TestParamInfo<Compositor>& info) { return std::string(info.param.name); });

} // namespace
