/*
 * Checks the numbers behind a video frame: how large a canvas an area and a scale give, and where
 * body, screen and island lie on it. The canvas comes first and carries the bezel and margin
 * widths; videoFrameLayout then places the parts from it and the style. Expected values are
 * written out as pixels, not recomputed with the code's own formulas. Areas that cannot make a
 * canvas yield an empty optional.
 */
#include "motion/VideoFrameGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Wide enough for rounding in floating-point sums, far too narrow to hide a wrong pixel.
constexpr double TOLERANCE = 1e-6;

void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), TOLERANCE);
    EXPECT_NEAR(actual.y(), expected.y(), TOLERANCE);
    EXPECT_NEAR(actual.width(), expected.width(), TOLERANCE);
    EXPECT_NEAR(actual.height(), expected.height(), TOLERANCE);
}

// The region is in points, while bezel, margin, width and height are in pixels, after scaling.
struct CanvasRow {
    const char* name;
    QSizeF region;
    double scale;
    double bezel;
    double margin;
    int width;
    int height;
};

TEST(VideoFrameGeometryTest, CanvasFollowsTheArea) {
    // A side is the scaled area plus bezel and margin on both sides, taken down to an even number.
    // The first row gives 600 + 2 x 12 + 2 x 36 = 696; the third row's height is 639.9 + 20 + 36 =
    // 695.9, which becomes 694.
    const CanvasRow rows[] = {
        {"phone area at scale 2", {300, 650}, 2, 12, 36, 696, 1396},
        {"fractional area at scale 2", {393.5, 852.25}, 2, 15.74, 47.22, 912, 1830},
        {"odd sum goes to the even below", {300, 639.9}, 1, 10, 18, 356, 694},
        {"small area keeps the bezel floor", {100, 50}, 1, 10, 6, 132, 82},
        {"empty area is at least 2", {0, 0}, 1, 10, 0, 20, 20},
    };
    for (const CanvasRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto canvas = videoCanvas(row.region, row.scale);
        ASSERT_TRUE(canvas);
        EXPECT_NEAR(canvas->bezel, row.bezel, TOLERANCE);
        EXPECT_NEAR(canvas->margin, row.margin, TOLERANCE);
        EXPECT_EQ(canvas->width, row.width);
        EXPECT_EQ(canvas->height, row.height);
    }
}

TEST(VideoFrameGeometryTest, RefusesAreasThatAreNotFiniteOrTooLarge) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(videoCanvas({nan, 100}, 1));
    EXPECT_FALSE(videoCanvas({100, inf}, 1));
    EXPECT_FALSE(videoCanvas({100, 100}, nan));
    // A negative side is refused, though an empty area is accepted.
    EXPECT_FALSE(videoCanvas({-1, 100}, 1));
    // Each number is finite here, but the scaled height overflows to infinity, so checking the
    // arguments alone is not enough.
    EXPECT_FALSE(videoCanvas({100, 1e300}, 1e300));
    // 14124 × 1.16 = 16383.84 → 16382 fits; 14126 × 1.16 = 16386.16 does not.
    EXPECT_TRUE(videoCanvas({100, 14124}, 1));
    EXPECT_FALSE(videoCanvas({100, 16400}, 1));
    EXPECT_FALSE(videoCanvas({14126, 100}, 1));
}

TEST(VideoFrameGeometryTest, FramedLayout) {
    StyleConfig style;
    style.finish = FrameFinish::black;
    style.island = true;
    const VideoFrameLayout layout = videoFrameLayout(*videoCanvas({300, 650}, 2), style);
    EXPECT_TRUE(layout.framed);
    // The screen lies margin plus bezel from the edge, 36 + 12 = 48. The body lies only the margin
    // in, and its radius is the screen's plus the bezel, 48 + 12 = 60.
    expectRect(layout.screen, {48, 48, 600, 1300});
    EXPECT_NEAR(layout.screenRadius, 48, TOLERANCE);
    expectRect(layout.body, {36, 36, 624, 1324});
    EXPECT_NEAR(layout.bodyRadius, 60, TOLERANCE);
    ASSERT_TRUE(layout.island);
    // Centred across the screen: 48 + (600 - 198) / 2 = 249. The radius is half the height, which
    // makes the ends round.
    expectRect(*layout.island, {249, 63.6, 198, 57.42});
    EXPECT_NEAR(layout.islandRadius, 28.71, TOLERANCE);
}

TEST(VideoFrameGeometryTest, WithoutBodyTheScreenTakesItsPlaceAndNoIsland) {
    StyleConfig style;
    style.finish = FrameFinish::none;
    style.island = true;
    const VideoFrameLayout layout = videoFrameLayout(*videoCanvas({300, 650}, 2), style);
    EXPECT_FALSE(layout.framed);
    // The screen grows into the bezel's space and equals the body rectangle of the framed layout;
    // the canvas stays the same size.
    expectRect(layout.screen, {36, 36, 624, 1324});
    EXPECT_NEAR(layout.screenRadius, 15.6, TOLERANCE);
    EXPECT_FALSE(layout.island);
}

TEST(VideoFrameGeometryTest, IslandTopOffsetFloorAndLandscapeArea) {
    StyleConfig style;
    style.island = true;
    const VideoFrameLayout small = videoFrameLayout(*videoCanvas({100, 50}, 1), style);
    expectRect(small.screen, {16, 16, 100, 50});
    ASSERT_TRUE(small.island);
    // The island starts 4 pixels below the screen's top at 16, the least offset on a small screen.
    expectRect(*small.island, {49.5, 20, 33, 9.57});

    const VideoFrameLayout fractional = videoFrameLayout(*videoCanvas({393.5, 852.25}, 2), style);
    // What the canvas loses by rounding is taken from the screen: 912 - 2 x (15.74 + 47.22) =
    // 786.08, slightly less than the scaled 787.
    EXPECT_NEAR(fractional.screen.width(), 786.08, TOLERANCE);
    EXPECT_NEAR(fractional.screen.height(), 1704.08, TOLERANCE);

    style.island = false;
    EXPECT_FALSE(videoFrameLayout(*videoCanvas({300, 650}, 2), style).island);
}

} // namespace
