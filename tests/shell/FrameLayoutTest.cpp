/*
 * Checks how the frame window is divided between phone and control bar, where the bar's controls
 * stand for a given width, and the text that describes the current size. The first two parts are
 * linked by the window's width, which the phone and bar share. Coordinates grow upwards, so a bar
 * below the phone starts at y = 0 and one above it ends at the window's top.
 */
#include "shell/FrameLayout.h"
#include "core/Layout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(FrameLayout, PhoneAndBarOnEitherSide) {
    const Size content{288, 710.34};
    const FrameLayout below = frameLayout(content, false);
    EXPECT_EQ(below.bar, (Rect{0, 0, 288, 104}));
    // The bar's 104 and a gap of 10 put the phone at 114, which leaves 710.34 - 114 = 596.34 for
    // its height.
    EXPECT_DOUBLE_EQ(below.phone.y, 114);
    EXPECT_NEAR(below.phone.height, 596.34, 1e-9);
    EXPECT_EQ(below.phone.width, 288);

    const FrameLayout above = frameLayout(content, true);
    // The bar now takes the top 104: 710.34 - 104 = 606.34. The phone keeps its height and moves
    // to the bottom, with the gap between them.
    EXPECT_NEAR(above.bar.y, 606.34, 1e-9);
    EXPECT_EQ(above.bar.height, BAR_H);
    EXPECT_EQ(above.phone.y, 0);
    EXPECT_NEAR(above.phone.height, 596.34, 1e-9);
}

TEST(FrameLayout, BarRows) {
    struct Case {
        double width;
        std::array<double, 6> buttonX;
        std::array<double, 3> popupX;
    };
    // Each row is centred as a block. The buttons span 280, so at width 400 they start at (400 -
    // 280) / 2 = 60; the pop-ups span 256 and start at 72. At width 200 both starts would be
    // negative and are held at 4.
    const std::vector<Case> cases = {
        {288, {4, 36, 68, 122, 178, 254}, {16, 88, 188}},
        {400, {60, 92, 124, 178, 234, 310}, {72, 144, 244}},
        // Narrower than a row: it starts 4 points in, never further left.
        {200, {4, 36, 68, 122, 178, 254}, {4, 76, 176}},
    };
    for (const Case& c : cases) {
        const BarLayout bar = barLayout(c.width);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(bar.buttons[i].x, c.buttonX[i]) << "width " << c.width << " button " << i;
            EXPECT_DOUBLE_EQ(bar.buttons[i].y, 9);
            EXPECT_DOUBLE_EQ(bar.buttons[i].height, 24);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(bar.popups[i].x, c.popupX[i]) << "width " << c.width << " pop-up " << i;
            EXPECT_DOUBLE_EQ(bar.popups[i].y, 46);
            EXPECT_DOUBLE_EQ(bar.popups[i].height, 22);
        }
        // The label leaves 28 on each side, and the swatch ends at 10 + 14 = 24, which keeps them
        // 4 apart at any width.
        EXPECT_EQ(bar.sizeLabel, (Rect{28, 79, c.width - 56, 16}));
        EXPECT_EQ(bar.swatch, (Rect{10, 80, 14, 14}));
    }
    // At the minimum width the last button ends 4 from the right edge, matching the 4 at the left,
    // so a wider button row would no longer fit evenly.
    EXPECT_DOUBLE_EQ(barLayout(288).buttons[5].maxX(), 284);
}

TEST(FrameLayout, SizeLabelText) {
    StyleConfig square;
    square.canvas = CanvasSize::square;
    struct Case {
        const char* name;
        Rect screenArea;
        double scale;
        bool landscape;
        StyleConfig style;
        QString expected;
    };
    // The sizes are the screen area times the scale, rounded: 572.34 * 2 = 1144.68 gives 1145, and
    // 263.75 * 2 = 527.5 gives 528. The default style adds no canvas part at the end, while the
    // square canvas does.
    const std::vector<Case> cases = {
        {"default start at scale 2",
         {12, 12, 264, 572.34},
         2,
         false,
         StyleConfig{},
         QStringLiteral("Portrait  \u2022  528 \u00D7 1145  \u2022  iPhone 16")},
        {"half a pixel rounds away from zero",
         {12, 12, 263.75, 572.34},
         2,
         false,
         StyleConfig{},
         QStringLiteral("Portrait  \u2022  528 \u00D7 1145  \u2022  iPhone 16")},
        {"scale 1",
         {12, 12, 264, 572.34},
         1,
         false,
         StyleConfig{},
         QStringLiteral("Portrait  \u2022  264 \u00D7 572  \u2022  iPhone 16")},
        {"a canvas with a use",
         {12, 12, 264, 572.34},
         1,
         false,
         square,
         QStringLiteral("Portrait  \u2022  264 \u00D7 572  \u2022  iPhone 16  \u2022  Instagram Post")},
        {"landscape",
         {12, 12, 572.34, 264},
         1,
         true,
         StyleConfig{},
         QStringLiteral("Landscape  \u2022  572 \u00D7 264  \u2022  iPhone 16")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeLabelText(c.screenArea, c.scale, c.landscape, c.style), c.expected) << c.name;
}
