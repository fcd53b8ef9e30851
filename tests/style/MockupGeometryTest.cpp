/*
 * Pins the numbers that mockupGeometry() derives from a source size and a style, and the strips
 * that gradientBands() cuts a gradient into. The rectangles use a y that grows upwards, so a part
 * near the top of the phone has a large y. A short side of 1302 is scale 1, where bezel and
 * padding are 44 and 100; other sources scale from there until a minimum takes over. A source that
 * is too large or empty comes back marked as outside the limits, with a canvas of 0 x 0.
 */
#include "style/MockupGeometry.h"

#include "platform/ImageFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Absorbs floating-point rounding, while the expected values written to four decimals still have
// to match.
constexpr double TOLERANCE = 1e-6;

// The defaults describe the plainest case, so a test names just the settings it is about.
StyleConfig styleWith(FrameFinish finish, CanvasSize canvas = CanvasSize::auto_, bool island = false,
                      ModelPreset model = ModelPreset::iphone16) {
    StyleConfig style;
    style.finish = finish;
    style.canvas = canvas;
    style.island = island;
    style.model = model;
    return style;
}

// A mismatch is reported at a line in here, not at the caller's, so the value printed with it has
// to tell which rectangle was wrong.
void expectRect(const CanvasRect& actual, double x, double y, double width, double height) {
    EXPECT_NEAR(actual.x, x, TOLERANCE);
    EXPECT_NEAR(actual.y, y, TOLERANCE);
    EXPECT_NEAR(actual.width, width, TOLERANCE);
    EXPECT_NEAR(actual.height, height, TOLERANCE);
}

TEST(MockupGeometryTest, FramedScaleOneSource) {
    // At scale 1 the sizes can be added up by hand: the canvas is 1302 + 2 * 44 + 2 * 100 = 1590
    // wide, the body starts at the padding, 100, and the screen at 100 + 44 = 144.
    const MockupGeometry g =
        mockupGeometry(1302, 2000, styleWith(FrameFinish::black, CanvasSize::auto_, true));
    EXPECT_TRUE(g.framed);
    EXPECT_TRUE(g.portrait);
    EXPECT_NEAR(g.screenRadius, 90, TOLERANCE);
    EXPECT_NEAR(g.bezel, 44, TOLERANCE);
    EXPECT_NEAR(g.bodyRadius, 123, TOLERANCE);
    EXPECT_NEAR(g.padding, 100, TOLERANCE);
    EXPECT_EQ(g.canvasWidth, 1590);
    EXPECT_EQ(g.canvasHeight, 2288);
    expectRect(g.body, 100, 100, 1390, 2088);
    expectRect(g.screen, 144, 144, 1302, 2000);

    ASSERT_EQ(g.buttons.size(), 4u);
    EXPECT_NEAR(g.buttonRadius, 2.5, TOLERANCE);
    // A button is 7 wide, 5 outside the body and 2 under its edge: 95 to 102 on the left, where
    // the body starts at 100. Its top is a share of the body's height below the body's top: 2188 -
    // 0.13 * 2088 = 1916.56, and less its height of 30 that gives y = 1886.56.
    expectRect(g.buttons[0], 95, 1886.56, 7, 30);
    expectRect(g.buttons[1], 95, 1715.4, 7, 55);
    expectRect(g.buttons[2], 95, 1537.92, 7, 55);
    expectRect(g.buttons[3], 1488, 1643.64, 7, 85);

    ASSERT_TRUE(g.island);
    // The width is 0.33 * 1302 = 429.66 and the height 0.29 of that, centred across the screen.
    // The top edge, 1995.3986 + 124.6014 = 2120, lies 24 below the screen's top at 2144.
    expectRect(*g.island, 580.17, 1995.3986, 429.66, 124.6014);
    EXPECT_NEAR(g.islandRadius, 62.3007, TOLERANCE);

    EXPECT_NEAR(g.shadowAlpha, 0.55, TOLERANCE);
    EXPECT_NEAR(g.shadowBlur, 30, TOLERANCE);
    EXPECT_NEAR(g.shadowOffset, 25, TOLERANCE);
    EXPECT_NEAR(g.highlightWidth, 1.5, TOLERANCE);
    EXPECT_NEAR(g.backdropRadius, 79.5, TOLERANCE);
}

// The body's radius follows the screen's at the same distance of 33: 90 and 123 for one model,
// 87.3 and 120.3 for the other.
TEST(MockupGeometryTest, ModelChangesOnlyTheCornerRadius) {
    const MockupGeometry g16 = mockupGeometry(1302, 2000, styleWith(FrameFinish::black));
    const MockupGeometry g15 = mockupGeometry(
        1302, 2000, styleWith(FrameFinish::black, CanvasSize::auto_, false, ModelPreset::iphone15));
    EXPECT_NEAR(g15.screenRadius, 87.3, TOLERANCE);
    EXPECT_NEAR(g15.bodyRadius, 120.3, TOLERANCE);
    EXPECT_EQ(g15.canvasWidth, g16.canvasWidth);
    EXPECT_EQ(g15.canvasHeight, g16.canvasHeight);
}

TEST(MockupGeometryTest, LandscapeHasNoButtonsAndASideIsland) {
    const MockupGeometry g =
        mockupGeometry(2000, 1302, styleWith(FrameFinish::silver, CanvasSize::auto_, true));
    EXPECT_FALSE(g.portrait);
    EXPECT_TRUE(g.buttons.empty());
    ASSERT_TRUE(g.island);
    // The upright island turned on its side: width and height change places, and it sits 24 in
    // from the screen's left edge, 144 + 24 = 168.
    expectRect(*g.island, 168, 580.17, 124.6014, 429.66);
}

// Equal sides are the boundary case, and they count as portrait, with buttons.
TEST(MockupGeometryTest, SquareSourceIsPortrait) {
    const MockupGeometry g = mockupGeometry(500, 500, styleWith(FrameFinish::black));
    EXPECT_TRUE(g.portrait);
    EXPECT_EQ(g.buttons.size(), 4u);
}

TEST(MockupGeometryTest, CanvasSizes) {
    struct Row {
        const char* name;
        int w, h;
        FrameFinish finish;
        CanvasSize canvas;
        int canvasWidth, canvasHeight;
    };
    // A fixed ratio widens the auto canvas and keeps its height of 2817 here: 2817 * 9 / 16 =
    // 1584.56 becomes 1585, and 2817 * 4 / 5 = 2253.6 becomes 2254. For 100 x 200 the minimums
    // apply, 100 + 2 * (8 + 24) = 164.
    const Row rows[] = {
        {"1179x2556 auto", 1179, 2556, FrameFinish::black, CanvasSize::auto_, 1440, 2817},
        {"1179x2556 square", 1179, 2556, FrameFinish::black, CanvasSize::square, 2817, 2817},
        {"1179x2556 story", 1179, 2556, FrameFinish::black, CanvasSize::story, 1585, 2817},
        {"1179x2556 portrait45", 1179, 2556, FrameFinish::black, CanvasSize::portrait45, 2254, 2817},
        {"1179x2556 wide", 1179, 2556, FrameFinish::black, CanvasSize::wide, 5008, 2817},
        {"1179x2556 not framed", 1179, 2556, FrameFinish::none, CanvasSize::auto_, 1588, 2965},
        {"1302x2000 auto", 1302, 2000, FrameFinish::titanium, CanvasSize::auto_, 1590, 2288},
        {"100x200 minimums", 100, 200, FrameFinish::black, CanvasSize::auto_, 164, 264},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MockupGeometry g = mockupGeometry(row.w, row.h, styleWith(row.finish, row.canvas));
        EXPECT_EQ(g.canvasWidth, row.canvasWidth);
        EXPECT_EQ(g.canvasHeight, row.canvasHeight);
    }
}

TEST(MockupGeometryTest, ScreenSitsOnWholePixelsInsideTheBody) {
    const struct {
        int w, h;
        CanvasSize canvas;
    } rows[] = {{1179, 2556, CanvasSize::auto_},
                {1206, 2622, CanvasSize::story},
                {1260, 2736, CanvasSize::wide},
                {2556, 1179, CanvasSize::square},
                {101, 203, CanvasSize::portrait34}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
        const MockupGeometry g = mockupGeometry(row.w, row.h, styleWith(FrameFinish::black, row.canvas));
        // Rounded down so that source pixels land on canvas pixels without resampling. For 1179 on
        // a canvas of 1440, 130.5 becomes 130.
        EXPECT_EQ(g.screen.x, std::floor((g.canvasWidth - row.w) / 2.0));
        EXPECT_EQ(g.screen.y, std::floor((g.canvasHeight - row.h) / 2.0));
        EXPECT_EQ(g.screen.width, row.w);
        EXPECT_EQ(g.screen.height, row.h);
        // The body is laid around the rounded screen, not centred by itself, so the bezel stays
        // equally wide on all sides though its own edges may be fractional.
        expectRect(g.body, g.screen.x - g.bezel, g.screen.y - g.bezel, row.w + 2 * g.bezel,
                   row.h + 2 * g.bezel);
        EXPECT_GE(g.body.x, 0);
        EXPECT_LE(g.body.right(), g.canvasWidth);
    }
}

TEST(MockupGeometryTest, NotFramedPhone) {
    const MockupGeometry g =
        mockupGeometry(1179, 2556, styleWith(FrameFinish::none, CanvasSize::auto_, true));
    EXPECT_FALSE(g.framed);
    EXPECT_NEAR(g.screenRadius, 29.475, TOLERANCE);
    EXPECT_NEAR(g.bodyRadius, 29.475, TOLERANCE);
    // Without a frame the padding comes from the long side, 0.08 * 2556 = 204.48, and the radius
    // from the short one, 0.025 * 1179 = 29.475.
    EXPECT_NEAR(g.padding, 204.48, TOLERANCE);
    EXPECT_EQ(g.bezel, 0);
    EXPECT_TRUE(g.buttons.empty());
    // The style asks for an island, but it belongs to the frame and is dropped along with the
    // buttons and the bezel.
    EXPECT_FALSE(g.island);
    EXPECT_EQ(g.highlightWidth, 0);
    EXPECT_NEAR(g.shadowAlpha, 0.35, TOLERANCE);
    EXPECT_NEAR(g.shadowBlur, 40 * 1179 / 1302.0, TOLERANCE);
    EXPECT_NEAR(g.shadowOffset, 15 * 1179 / 1302.0, TOLERANCE);
    expectRect(g.body, g.screen.x, g.screen.y, 1179, 2556);
}

TEST(MockupGeometryTest, SmallSourceTakesEveryMinimum) {
    // Scaled down, the bezel would be 44 * 100 / 1302, about 3.4, so the minimum of 8 decides.
    const MockupGeometry g = mockupGeometry(100, 200, styleWith(FrameFinish::black));
    EXPECT_EQ(g.screenRadius, 12);
    EXPECT_EQ(g.bezel, 8);
    EXPECT_EQ(g.padding, 24);
    EXPECT_EQ(g.buttonRadius, 1); // t = 2
    EXPECT_EQ(g.buttons[0].width, 4);
    EXPECT_EQ(g.shadowBlur, 12);
    EXPECT_EQ(g.highlightWidth, 1);
    const MockupGeometry plain = mockupGeometry(100, 200, styleWith(FrameFinish::none));
    EXPECT_EQ(plain.screenRadius, 8);
    EXPECT_EQ(plain.padding, 48);
}

// A source whose mockup would pass the image limits is refused here, not only by the
// renderer: the sizes never reach an int that could overflow.
TEST(MockupGeometryTest, RefusesSizesPastTheImageLimits) {
    // The two squares lie on either side of the pixel limit: 13000 grows to 15876, about 252
    // million pixels, and 13300 to 16242, about 264 million. The unframed row gets 0.08 * 16000 =
    // 1280 of padding at each end, 18560 in all.
    const struct {
        const char* name;
        int w;
        int h;
        FrameFinish finish;
        bool within;
    } cases[] = {
        {"large square, canvas inside both limits", 13000, 13000, FrameFinish::black, true},
        {"canvas sides inside, pixel count past it", 13300, 13300, FrameFinish::black, false},
        {"source side at the limit: the canvas passes it", 16384, 100, FrameFinish::black, false},
        {"unframed, padding alone passes the side", 16000, 100, FrameFinish::none, false},
        {"largest ints", INT_MAX, INT_MAX, FrameFinish::black, false},
        {"empty source", 0, 100, FrameFinish::black, false},
        {"negative size", 100, -5, FrameFinish::none, false},
    };
    for (const auto& c : cases) {
        const MockupGeometry g = mockupGeometry(c.w, c.h, styleWith(c.finish));
        EXPECT_EQ(g.withinLimits, c.within) << c.name;
        if (c.within) {
            EXPECT_TRUE(withinImageLimits(g.canvasWidth, g.canvasHeight)) << c.name;
        } else {
            EXPECT_EQ(g.canvasWidth, 0) << c.name;
            EXPECT_EQ(g.canvasHeight, 0) << c.name;
        }
    }
    // Framed, 9000 grows to about 10991, and a 9:16 canvas of that width is about 19540 high.
    EXPECT_FALSE(mockupGeometry(9000, 9000, styleWith(FrameFinish::black, CanvasSize::story)).withinLimits)
        << "a tall canvas ratio passes the side limit";
}

} // namespace

namespace {

// On a height of 96 each of the 96 bands has a step of 1 but is 3 high, reaching one step past its
// own on both sides so that no seam shows between neighbours. Band 0 therefore runs from -1 to 2,
// beyond the rectangle, and whoever draws the bands has to clip them.
TEST(GradientBandsTest, NinetySixOverlappingBandsFromBottomToTop) {
    const RGBColor top{1, 0.5, 0, 0.2};
    const RGBColor bottom{0, 0.5, 1, 0.7};
    const std::vector<GradientBand> bands = gradientBands({0, 0, 10, 96}, top, bottom);
    ASSERT_EQ(bands.size(), 96u);
    for (int i : {0, 1, 47, 95}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bands[size_t(i)].rect.y, i - 1, 1e-9);
        EXPECT_NEAR(bands[size_t(i)].rect.top(), i + 2, 1e-9);
        EXPECT_EQ(bands[size_t(i)].rect.width, 10);
        // The end colours have alpha 0.2 and 0.7, yet the bands are opaque. Overlapping
        // translucent bands would add up to stripes.
        EXPECT_EQ(bands[size_t(i)].color.alpha, 1);
    }
    EXPECT_EQ(bands.front().color, (RGBColor{0, 0.5, 1, 1}));
    EXPECT_EQ(bands.back().color, (RGBColor{1, 0.5, 0, 1}));
    // The colour runs over 95 steps, not 96, so that both ends are met exactly: band 19 is at 19 /
    // 95 = 0.2 of the way from red 0 to red 1.
    EXPECT_NEAR(bands[19].color.red, 0.2, 1e-12);
}

} // namespace
