// The colour sampler on a real X server (Xvfb + openbox, no compositor), driven by
// real pointer and key events.
#include "tools/backdrop/BackdropColorTools.h"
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

class ColorSamplerX11Test : public ::testing::Test {
  protected:
    std::vector<QString> flashes;
    std::vector<RGBColor> backdrops;
    BackdropColorTools tools{{
        [this](const QString& m) { flashes.push_back(m); },
        [this](const RGBColor& c) { backdrops.push_back(c); },
        {},
        {},
    }};

    // Starts the sampler and waits until its overlay covers the screen.
    bool startSampler() {
        tools.pickColorFromScreen();
        return QTest::qWaitFor([&] {
            ColorSampler* sampler = tools.colorSampler();
            return sampler && !sampler->overlays().isEmpty() && sampler->overlays()[0]->isVisible();
        }) && QTest::qWaitForWindowExposed(tools.colorSampler()->overlays()[0]);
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
    QTest::qWait(200);
    EXPECT_NE(screenPixel({1302 + 24 + 5, 602 + 24 + 5}), QColor(0x3C, 0x8A, 0x5F));
    EXPECT_EQ(screenPixel({1302 + 24 + 105, 602 + 24 + 105}), QColor(0x3C, 0x8A, 0x5F));

    xdotool({"mousemove", "1400", "700", "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrops.empty(); }));
    EXPECT_EQ(backdrops[0], (RGBColor{0x3C / 255.0, 0x8A / 255.0, 0x5F / 255.0, 1}));
    EXPECT_EQ(flashes, std::vector<QString>{"Backdrop #3C8A5F"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay && !tools.colorSampler(); }));
}

TEST_F(ColorSamplerX11Test, EscapeOrARightClickCancels) {
    ASSERT_TRUE(startSampler());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flashes.empty(); }));
    EXPECT_EQ(flashes, std::vector<QString>{"Color pick cancelled"});

    ASSERT_TRUE(startSampler());
    xdotool({"mousemove", "600", "400", "click", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return flashes.size() == 2; }));
    EXPECT_EQ(flashes[1], "Color pick cancelled");
    EXPECT_TRUE(backdrops.empty());
    EXPECT_FALSE(tools.colorSampler());
}

} // namespace
