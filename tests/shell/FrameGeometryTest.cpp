/*
 * Checks the arithmetic that sizes and places the phone frame, using plain rectangles and no
 * window. Widths are clamped first, heights follow from the width by the frame rule, and the
 * result is then moved onto the visible screen; the default, reset, resize, rotate, refit and
 * edge-drag tests cover those steps together. Coordinates grow upwards, so a rectangle's y is its
 * bottom edge and maxY its top. An absent visible rectangle stands for having no screen.
 */
#include "shell/FrameGeometry.h"
#include "core/Layout.h"
#include "style/StyleConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const double PORTRAIT = portraitRatio(ModelPreset::iphone16); // 1179 / 2556
// Turning the phone swaps the sides of its screen, so the landscape ratio is the reciprocal, about
// 2.168.
const double LANDSCAPE = 1 / PORTRAIT;
const Rect LAPTOP{0, 0, 1440, 875};

// The default tolerance of 0.01 fits expected values written with two decimals, such as 710.34.
// The name tells which case failed, as many cases share this helper.
void expectRect(const Rect& actual, const Rect& expected, const std::string& name, double tolerance = 0.01) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << name;
    EXPECT_NEAR(actual.width, expected.width, tolerance) << name;
    EXPECT_NEAR(actual.height, expected.height, tolerance) << name;
}

// A frame that follows the frame rule, with its centre at `center`.
Rect ruleFrame(double width, Point center, double ratio) {
    // For example, width 288 in portrait centred on (720, 437.5) gives a height of 710.34 and an
    // origin of (576, 82.33).
    return Rect::centeredOn(center, {width, frameHeightForWidth(width, ratio)});
}

} // namespace

TEST(FrameGeometry, RatiosAndFrameRule) {
    EXPECT_NEAR(PORTRAIT, 0.4613, 0.0001);
    EXPECT_DOUBLE_EQ(screenRatio(PORTRAIT, false), PORTRAIT);
    EXPECT_DOUBLE_EQ(screenRatio(PORTRAIT, true), LANDSCAPE);
    // The frame is 24 wider and 138 higher than the phone's screen area: (288 - 24) / 0.4613 + 138
    // = 710.34. In landscape, 572.34 / 2.168 + 138 = 402.
    EXPECT_NEAR(frameHeightForWidth(288, PORTRAIT), 710.34, 0.01);
    EXPECT_NEAR(frameHeightForWidth(596.34, LANDSCAPE), 402, 0.01);
}

TEST(FrameGeometry, ClampedWindowWidth) {
    struct Case {
        const char* name;
        double proposed;
        double ratio;
        std::optional<Rect> visible;
        double expected;
    };
    // The minimum of 288 beats the screen's limits. On a screen 700 high the height allows only
    // (700 - 138) * 0.4613 + 24 = 283.24, and on one 100 high the room for the phone is even
    // negative, yet both give 288. In landscape on the laptop the height would allow about 1622,
    // so the visible width of 1440 is the limit that counts.
    const std::vector<Case> cases = {
        {"no screen keeps only the minimum", 100, PORTRAIT, std::nullopt, 288},
        {"no screen lets any width above it", 5000, PORTRAIT, std::nullopt, 5000},
        {"below the minimum", 282.31, PORTRAIT, LAPTOP, 288},
        {"within bounds", 320, PORTRAIT, LAPTOP, 320},
        // (875 - 138) * ratio + 24 = 363.97 is the widest frame whose height fits.
        {"capped by the visible height", 1000, PORTRAIT, LAPTOP, 737 * PORTRAIT + 24},
        {"capped by the visible width", 5000, LANDSCAPE, LAPTOP, 1440},
        {"a screen too low for even the minimum", 400, PORTRAIT, Rect{0, 0, 1440, 700}, 288},
        {"a screen lower than the chrome", 400, PORTRAIT, Rect{0, 0, 1440, 100}, 288},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(clampedWindowWidth(c.proposed, c.ratio, c.visible), c.expected, 1e-9) << c.name;
}

TEST(FrameGeometry, FrameWithControlsVisible) {
    struct Case {
        const char* name;
        Rect frame;
        std::optional<Rect> visible;
        bool controlsAbove;
        Rect expected;
    };
    const Rect low{0, 0, 1440, 700};
    // The frame is moved, never resized. One that fits goes to the nearest edge: 1440 - 288 = 1152
    // at the right, 875 - 500 = 375 at the top. One that is too tall keeps the bar's side on the
    // screen: with the bar above, the top must sit at 700, so y is 700 - 710.34 = -10.34.
    const std::vector<Case> cases = {
        {"inside stays", {100, 100, 288, 500}, LAPTOP, false, {100, 100, 288, 500}},
        {"off the left edge", {-50, 100, 288, 500}, LAPTOP, false, {0, 100, 288, 500}},
        {"off the right edge", {1300, 100, 288, 500}, LAPTOP, false, {1152, 100, 288, 500}},
        {"below the bottom", {100, -30, 288, 500}, LAPTOP, false, {100, 0, 288, 500}},
        {"above the top", {100, 600, 288, 500}, LAPTOP, false, {100, 375, 288, 500}},
        {"offset visible frame", {0, 0, 288, 500}, Rect{1440, 40, 1920, 1000}, false, {1440, 40, 288, 500}},
        {"wider than the screen aligns left", {300, 100, 2000, 500}, LAPTOP, false, {0, 100, 2000, 500}},
        {"too tall with the bar below aligns the bottom",
         {100, 50, 288, 710.34},
         low,
         false,
         {100, 0, 288, 710.34}},
        {"too tall with the bar above aligns the top",
         {100, 50, 288, 710.34},
         low,
         true,
         {100, -10.34, 288, 710.34}},
        {"no screen leaves it", {-500, -500, 288, 500}, std::nullopt, false, {-500, -500, 288, 500}},
    };
    for (const Case& c : cases)
        expectRect(frameWithControlsVisible(c.frame, c.visible, c.controlsAbove), c.expected, c.name);
}

TEST(FrameGeometry, DefaultAndResetFrames) {
    // The default style on a 1440 x 875 visible frame: 288 x 710.34 at (576, 82.33).
    expectRect(defaultFrame(PORTRAIT, LAPTOP), {576, 82.33, 288, 710.34}, "default on a laptop screen");
    // With no screen to centre on, the origin falls back to (200, 200).
    expectRect(defaultFrame(PORTRAIT, std::nullopt), {200, 200, 288, 710.34}, "default without a screen");
    // Every model starts at the minimum width.
    for (ModelPreset model : allCases<ModelPreset>())
        EXPECT_DOUBLE_EQ(defaultFrame(portraitRatio(model), LAPTOP).width, 288) << title(model).toStdString();
    // The default goes through the clamp: a low screen keeps the bar on it.
    const Rect low{0, 20, 1440, 700};
    // The frame is 10.34 higher than this screen, so centring would put its bottom, where the bar
    // is, below the visible edge. It is set on that edge instead, at y = 20.
    expectRect(defaultFrame(PORTRAIT, low), {576, 20, 288, 710.34}, "default on a screen too low for it");

    const Rect large{0, 0, 1920, 1050};
    // Centred on the large screen: (1920 - 288) / 2 = 816 and (1050 - 710.34) / 2 = 169.83.
    expectRect(*resetFrame(PORTRAIT, false, large), {816, 169.83, 288, 710.34}, "reset in portrait");
    // Landscape: screen area 560 x 258.31.
    expectRect(*resetFrame(PORTRAIT, true, large), {668, 326.85, 584, 396.31}, "reset in landscape");
    EXPECT_FALSE(resetFrame(PORTRAIT, false, std::nullopt)) << "reset without a screen does nothing";
    // The proposal makes the screen area 560 long: 560 * 0.4613 + 24 = 282.31 in portrait. That is
    // under the minimum, which is why the portrait reset above is 288 wide.
    EXPECT_NEAR(defaultProposedWidth(PORTRAIT, false), 282.31, 0.01);
}

TEST(FrameGeometry, SizingCommands) {
    const Point center{720, 437.5};
    const Rect portrait = ruleFrame(288, center, PORTRAIT);
    // The screen area inside the frame, inset by 12 on each side: 288 - 24 = 264 wide and 710.34 -
    // 138 = 572.34 high.
    const Rect portraitScreen{12, 12, 264, 572.34};

    // 288 - 40 = 248 is clamped back to 288, so the frame comes out unchanged.
    expectRect(resizedFrame(portrait, -40, PORTRAIT, LAPTOP, false), portrait, "smaller at the minimum");
    expectRect(resizedFrame(portrait, +40, PORTRAIT, LAPTOP, false), ruleFrame(328, center, PORTRAIT),
               "larger");
    expectRect(resizedFrame(ruleFrame(328, center, PORTRAIT), -40, PORTRAIT, LAPTOP, false), portrait,
               "smaller from 328");
    // A 288-wide frame whose height drifted is set again by the rule.
    expectRect(resizedFrame(Rect::centeredOn(center, {288, 650}), -40, PORTRAIT, LAPTOP, false), portrait,
               "smaller recomputes the height");

    // The old screen area's height becomes the new one's width, so the frame is 572.34 + 24 =
    // 596.34 wide. Turning back takes the 264 the same way and lands on 288 again, so repeated
    // turns do not make the frame drift in size.
    const Rect turned = rotatedFrame(portrait, portraitScreen, LANDSCAPE, LAPTOP, false);
    expectRect(turned, Rect::centeredOn(center, {596.34, 402}), "rotate to landscape");
    const Rect turnedScreen{12, 12, turned.width - 24, turned.height - 138};
    expectRect(rotatedFrame(turned, turnedScreen, PORTRAIT, LAPTOP, false), portrait, "rotate back");

    // A model change keeps the screen area's width and the centre.
    const double air = portraitRatio(ModelPreset::iphoneAir);
    // A frame 400 wide is about 953 high at the iPhone 16 ratio. That exceeds the laptop's 875,
    // where the clamp would hide what this case checks.
    const Rect large{0, 0, 1920, 1050};
    const Point middle = large.center();
    expectRect(refitFrame(ruleFrame(400, middle, PORTRAIT), 376, air, large, false),
               ruleFrame(400, middle, air), "refit to another model");
}

TEST(FrameGeometry, EdgeDragSteps) {
    const Rect visible{0, 0, 1920, 1050};
    const Rect f0 = ruleFrame(300, {700, 500}, PORTRAIT);
    const Point m0{600, 400};
    struct Case {
        const char* name;
        ResizeEdges edges;
        Point pointer;
        Rect expected;
    };
    // The edge opposite the dragged one stays put, and the other axis grows evenly about its
    // centre. A corner drag holds the opposite corner.
    const double h300 = f0.height;
    const auto h = [](double w) { return frameHeightForWidth(w, PORTRAIT); };
    // Pulling the top or bottom edge by 100 asks for 100 more height, which the frame rule turns
    // into 100 * 0.4613 = 46.1 more width.
    const double up100 = 300 + 100 * PORTRAIT;
    const std::vector<Case> cases = {
        {"right edge 50 to the right",
         ResizeEdge::right,
         {650, 400},
         {f0.x, f0.midY() - h(350) / 2, 350, h(350)}},
        {"left edge 50 to the left",
         ResizeEdge::left,
         {550, 400},
         {f0.maxX() - 350, f0.midY() - h(350) / 2, 350, h(350)}},
        {"right edge vertical motion ignored", ResizeEdge::right, {600, 900}, f0},
        {"top edge up 100", ResizeEdge::top, {600, 500}, {f0.midX() - up100 / 2, f0.y, up100, h(up100)}},
        {"bottom edge down 100",
         ResizeEdge::bottom,
         {600, 300},
         {f0.midX() - up100 / 2, f0.maxY() - h(up100), up100, h(up100)}},
        // Left asks +30, bottom asks -30: a tie, the left edge's width wins; right and top stay.
        {"bottom-left corner tie",
         ResizeEdge::left | ResizeEdge::bottom,
         {570, 400 + 30 / PORTRAIT},
         {f0.maxX() - 330, f0.maxY() - h(330), 330, h(330)}},
        // Right asks +20, top asks +100 * ratio (46.1): the top wins; left and bottom stay.
        {"top-right corner, top farther",
         ResizeEdge::right | ResizeEdge::top,
         {620, 500},
         {f0.x, f0.y, up100, h(up100)}},
        {"shrinking below the minimum",
         ResizeEdge::right,
         {400, 400},
         {f0.x, f0.midY() - h(288) / 2, 288, h(288)}},
        {"no motion", ResizeEdge::left, m0, {f0.x, f0.y, 300, h300}},
    };
    // A step is worked out from the frame and pointer at the start of the drag, together with the
    // current pointer, not from the step before.
    for (const Case& c : cases)
        expectRect(edgeDragFrame({f0, m0, c.edges}, c.pointer, PORTRAIT, visible, false), c.expected, c.name);

    // A drag that would leave the screen is pulled back onto it, size kept.
    const Rect nearTop = ruleFrame(300, {700, 1050 - h300 / 2}, PORTRAIT);
    // The top starts exactly at 1050. Pulling it up by 50 would put it at 1100, so the grown frame
    // is moved down by 50.
    const Rect pulled = edgeDragFrame({nearTop, m0, ResizeEdge::top}, {600, 450}, PORTRAIT, visible, false);
    EXPECT_NEAR(pulled.maxY(), 1050, 1e-9);
    EXPECT_NEAR(pulled.width, 300 + 50 * PORTRAIT, 1e-9);
}

TEST(FrameGeometry, BarSideAfterMove) {
    struct Case {
        const char* name;
        Rect frame;
        std::optional<Rect> visible;
        bool above;
        bool expected;
    };
    // Frames 300 wide on a 1440 x 875 visible frame; y and height give room below/above.
    const auto frame = [](double roomBelow, double roomAbove) {
        // Negative room means the frame sticks out on that side: frame(-10, 50) has y = -10 and
        // height 835, so its top is at 825.
        return Rect{100, roomBelow, 300, 875 - roomAbove - roomBelow};
    };
    // The bar changes sides only when its own edge is past the visible edge and the other side has
    // at least 4 points of room. Touching the edge does not count as past it, and if neither side
    // has room the bar stays, so it does not flip back and forth.
    const std::vector<Case> cases = {
        {"below, bottom 10 under, top 50 under the top: goes above", frame(-10, 50), LAPTOP, false, true},
        {"below, only 3 points above: stays", frame(-10, 3), LAPTOP, false, false},
        {"below, exactly 4 points above: goes above", frame(-10, 4), LAPTOP, false, true},
        {"below, bottom on the visible bottom: stays", frame(0, 50), LAPTOP, false, false},
        {"below, inside: stays", frame(20, 20), LAPTOP, false, false},
        {"above, top past the top, 4 below: goes below", frame(4, -10), LAPTOP, true, false},
        {"above, top past the top, 3 below: stays", frame(3, -10), LAPTOP, true, true},
        {"above, inside: stays", frame(20, 20), LAPTOP, true, true},
        {"no screen keeps the side", frame(-10, 50), std::nullopt, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controlsAboveAfterMove(c.frame, c.visible, c.above), c.expected) << c.name;
}
