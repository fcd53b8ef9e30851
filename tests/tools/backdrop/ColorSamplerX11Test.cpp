// The colour sampler on a real X server (Xvfb + openbox, no compositor), driven by
// real pointer and key events.
#include "tools/backdrop/BackdropColorTools.h"

#include "fakes/FeatureFixture.h"
#include "tools/backdrop/ColorSampler.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_TRUE(testsupport::xdotoolSucceeds(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
}

QColor screenPixel(QPoint at) {
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

class ColorSamplerX11Test : public FeatureFixture {
  protected:
    BackdropColorTools tools{context()};

    // Starts the sampler and waits until its overlay covers the screen.
    bool startSampler() {
        tools.pickColorFromScreen();
        return QTest::qWaitFor([&] {
                   ColorSampler* sampler = tools.colorSampler();
                   return sampler && !sampler->overlays().isEmpty() && sampler->overlays()[0]->isVisible();
               }) &&
               QTest::qWaitForWindowExposed(tools.colorSampler()->overlays()[0]);
    }
};

TEST_F(ColorSamplerX11Test, AClickPicksTheColourUnderThePointer) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // A pattern far from the screen's origin.
    testsupport::OtherProgramWindow pattern(QRect(1300, 600, 200, 200), QStringLiteral("#3C8A5F"));
    ASSERT_TRUE(pattern.isReady());
    ASSERT_EQ(screenPixel({1400, 700}), QColor(0x3C, 0x8A, 0x5F));

    ASSERT_TRUE(startSampler());
    QPointer<ColorSamplerOverlay> overlay = tools.colorSampler()->overlays()[0];
    EXPECT_EQ(overlay->geometry(), QGuiApplication::primaryScreen()->geometry());

    // At the pattern's top-left corner the loupe, drawn below and right of the pointer
    // over the pattern, shows in its first cells what lies beside the pattern, each
    // pixel ten times as large.
    xdotool({"mousemove", "1302", "602"});
    // Until the loupe is drawn, the frozen pattern shows at both places.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return screenPixel({1302 + 24 + 5, 602 + 24 + 5}) != QColor(0x3C, 0x8A, 0x5F);
    }));
    EXPECT_EQ(screenPixel({1302 + 24 + 105, 602 + 24 + 105}), QColor(0x3C, 0x8A, 0x5F));

    xdotool({"mousemove", "1400", "700", "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return styleControl.changes > 0; }));
    EXPECT_EQ(style.backdrop, Backdrop::custom);
    EXPECT_EQ(style.customBackdropColor, (RGBColor{0x3C / 255.0, 0x8A / 255.0, 0x5F / 255.0, 1}));
    EXPECT_EQ(frame.flashes, QStringList{"Backdrop #3C8A5F"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay && !tools.colorSampler(); }));
}

TEST_F(ColorSamplerX11Test, EscapeOrARightClickCancels) {
    ASSERT_TRUE(startSampler());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.flashes.empty(); }));
    EXPECT_EQ(frame.flashes, QStringList{"Color pick cancelled"});

    ASSERT_TRUE(startSampler());
    xdotool({"mousemove", "600", "400", "click", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.flashes.size() == 2; }));
    EXPECT_EQ(frame.flashes[1], "Color pick cancelled");
    EXPECT_EQ(styleControl.changes, 0);
    EXPECT_FALSE(tools.colorSampler());
}

} // namespace
