/*
 * Checks the conversion between Qt's points and X pixels on made-up screen layouts that are passed
 * in, not read from a display. Each case is converted both ways, so the map must pick the same
 * screen from either side. The rounding to whole pixels is tested apart from any screen.
 */
#include "platform/ScreenPixels.h"

#include <gtest/gtest.h>

namespace {

// Two 1920×1080 monitors side by side, as Qt reports them at each scale setting.
ScreenPixelMap twoMonitors(double leftRatio, double rightRatio) {
    // Each entry gives the screen's area in points, its origin in X pixels and its ratio. Only
    // sizes shrink with the ratio: at 2 the right screen is 960 x 540 points but still starts at
    // 1920.
    return ScreenPixelMap({
        {QRectF(0, 0, 1920 / leftRatio, 1080 / leftRatio), QPointF(0, 0), leftRatio},
        {QRectF(1920, 0, 1920 / rightRatio, 1080 / rightRatio), QPointF(1920, 0), rightRatio},
    });
}

TEST(ScreenPixels, ConvertsOnTheScreenThatHoldsTheRectangle) {
    struct Case {
        const char* name;
        ScreenPixelMap screens;
        QRectF points;
        QRectF pixels;
    };
    // A pixel position is the screen's pixel origin plus the distance into the screen times its
    // ratio. "Mostly on the second" has 80 of its 100 points there, so x is 1920 + (1900 - 1920) *
    // 2 = 1880. The last case lies past the right screen's end at 2880 and still uses it: 1920 +
    // 1080 * 2 = 4080.
    const std::vector<Case> cases = {
        {"scale 1, first screen", twoMonitors(1, 1), {100, 200, 300, 600}, {100, 200, 300, 600}},
        {"scale 1, second screen", twoMonitors(1, 1), {2000, 100, 300, 600}, {2000, 100, 300, 600}},
        {"scale 2, first screen", twoMonitors(2, 2), {100.5, 200, 300, 400}, {201, 400, 600, 800}},
        // The second screen's logical origin stays at its X-pixel origin: 2000 is 80
        // points into it, not X pixel 4000.
        {"scale 2, second screen", twoMonitors(2, 2), {2000, 100, 100, 200}, {2080, 200, 200, 400}},
        {"scale 1.5, second screen", twoMonitors(1.5, 1.5), {2000, 100, 100, 200}, {2040, 150, 150, 300}},
        {"per-screen 1 and 2, second", twoMonitors(1, 2), {2000, 100, 100, 200}, {2080, 200, 200, 400}},
        {"per-screen 1 and 2, first", twoMonitors(1, 2), {1000, 100, 100, 200}, {1000, 100, 100, 200}},
        {"mostly on the second", twoMonitors(1, 2), {1900, 0, 100, 100}, {1880, 0, 200, 200}},
        {"off every screen: the nearest", twoMonitors(2, 2), {3000, 0, 10, 10}, {4080, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.screens.toPixels(c.points), c.pixels) << c.name;
        EXPECT_EQ(c.screens.toPoints(c.pixels), c.points) << c.name << " (back)";
    }
}

TEST(ScreenPixels, WithoutScreensNothingChanges) {
    const ScreenPixelMap none({});
    // With no screen to choose there is no ratio either, so the pointer is null and the conversion
    // hands back its input.
    EXPECT_EQ(none.screenForPoints({0, 0, 10, 10}), nullptr);
    EXPECT_EQ(none.toPixels({1, 2, 3, 4}), QRectF(1, 2, 3, 4));
}

TEST(ScreenPixels, WholePixelsRoundsEachEdgeHalvesAwayFromZero) {
    struct Case {
        const char* name;
        QRectF rect;
        QRect expected;
    };
    // The size comes from the rounded edges, not from rounding the size. A left edge of 0.4 and
    // width of 1.2 give edges 0 and 2, so the width is 2, where rounding 1.2 would give 1. From
    // -0.5 to 0.5 becomes -1 to 1, again 2 wide.
    const std::vector<Case> cases = {
        {"whole", {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"halves", {0.5, 1.5, 1, 2}, {1, 2, 1, 2}},
        {"size follows the edges", {0.4, 0, 1.2, 1}, {0, 0, 2, 1}},
        {"negative halves", {-0.5, -1.5, 1, 1}, {-1, -2, 2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(wholePixels(c.rect), c.expected) << c.name;
}

} // namespace
