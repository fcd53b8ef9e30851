/*
 * Pins down the phone drawing's geometry with literal expected numbers: the shape's rectangles and
 * radii, the resize grips, the cursor zones and the rule for which click resets. The geometry
 * functions take a view size, and in some cases a point, so the tests need no window. Points have
 * their origin at the bottom left with y growing upwards, which is why the top strip sits at y 610
 * in a view 620 high. Only the click rule keeps state between calls.
 */
#include "shell/PhoneGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
void expectRect(const Rect& actual, const Rect& expected, const std::string& name) {
    EXPECT_NEAR(actual.x, expected.x, 0.005) << name;
    EXPECT_NEAR(actual.y, expected.y, 0.005) << name;
    EXPECT_NEAR(actual.width, expected.width, 0.005) << name;
    EXPECT_NEAR(actual.height, expected.height, 0.005) << name;
}
} // namespace

TEST(PhoneGeometry, ShapesOfPortraitAndLandscapeViews) {
    struct Case {
        const char* name;
        Size bounds;
        double grip;
        Rect screen;
        double outerRadius;
        double screenRadius;
        Rect island;
        double islandRadius;
    };
    // The island is 0.33 of the screen's short side: 0.33 * 276 = 91.08 in portrait, 0.33 * 122 =
    // 40.26 in landscape, where it stands upright at the left end. Its radius is half its
    // thickness.
    const std::vector<Case> cases = {
        {"portrait 300 x 620",
         {300, 620},
         18,
         {12, 12, 276, 596},
         44,
         34,
         {104.46, 574.43, 91.08, 26.41},
         13.21},
        // Margin 4: 0.012 * 276 = 3.312 is below the minimum.
        {"landscape 300 x 146",
         {300, 146},
         18,
         {12, 12, 276, 122},
         23.36,
         18.25,
         {16, 52.87, 11.68, 40.26},
         5.84},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(gripWidth(c.bounds), c.grip) << c.name;
        const PhoneShape shape = phoneShape(c.bounds);
        expectRect(shape.screen, c.screen, c.name);
        expectRect(phoneScreenRect(c.bounds), c.screen, c.name);
        expectRect(shape.outer, {1, 1, c.bounds.width - 2, c.bounds.height - 2}, c.name);
        EXPECT_NEAR(shape.outerRadius, c.outerRadius, 0.005) << c.name;
        EXPECT_NEAR(shape.screenRadius, c.screenRadius, 0.005) << c.name;
        expectRect(shape.island, c.island, c.name);
        EXPECT_NEAR(shape.islandRadius, c.islandRadius, 0.005) << c.name;
    }
    // On a view this low the grip narrows to a quarter of the height, 60 / 4 = 15, instead of the
    // 18 of the cases above.
    EXPECT_DOUBLE_EQ(gripWidth({200, 60}), 15);
}

TEST(PhoneGeometry, ResizeEdgesAndCursors) {
    const Size bounds{300, 620};
    struct Case {
        const char* name;
        Point p;
        ResizeEdges edges;
        CursorKind cursor;
    };
    // The grip's inner line belongs to the grip: x 18 resizes, 18.5 does not. A point outside the
    // view still reports its edge but gets the open hand, so the two functions treat the bounds
    // differently.
    const std::vector<Case> cases = {
        {"middle", {150, 310}, {}, CursorKind::openHand},
        {"exactly on the left grip's inner line", {18, 310}, ResizeEdge::left, CursorKind::resizeLeftRight},
        {"just inside the left grip", {18.5, 310}, {}, CursorKind::openHand},
        {"right strip", {295, 310}, ResizeEdge::right, CursorKind::resizeLeftRight},
        {"top strip", {150, 610}, ResizeEdge::top, CursorKind::resizeUpDown},
        {"bottom strip", {150, 5}, ResizeEdge::bottom, CursorKind::resizeUpDown},
        {"bottom-left corner", {2, 2}, ResizeEdge::left | ResizeEdge::bottom, CursorKind::crosshair},
        {"top-right corner", {290, 615}, ResizeEdge::right | ResizeEdge::top, CursorKind::crosshair},
        {"outside, left of the view", {-5, 310}, ResizeEdge::left, CursorKind::openHand},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizeEdgesAt(c.p, bounds), c.edges) << c.name;
        EXPECT_EQ(cursorAt(c.p, bounds), c.cursor) << c.name;
    }
    // Fixes the numeric value of the combined flags, which a reordering of the enum would change.
    EXPECT_EQ(ResizeEdges(ResizeEdge::left | ResizeEdge::bottom).toInt(), 9);
}

TEST(PhoneGeometry, CursorZonesCoverTheView) {
    const std::vector<CursorZone> zones = cursorZones({300, 620});
    ASSERT_EQ(zones.size(), 9u);
    EXPECT_EQ(zones[0].rect, (Rect{18, 18, 264, 584}));
    EXPECT_EQ(zones[4].rect, (Rect{18, 602, 264, 18}));
    EXPECT_EQ(zones[8].rect, (Rect{282, 602, 18, 18}));
    // The nine areas must add up to the whole view, 300 * 620 = 186000: a gap alone would make the
    // sum too small, an overlap alone too large.
    double area = 0;
    for (const CursorZone& zone : zones)
        area += zone.rect.width * zone.rect.height;
    EXPECT_DOUBLE_EQ(area, 300 * 620);
}

TEST(PhoneGeometry, ClickSequences) {
    const double interval = 0.5;
    struct Click {
        double time;
        int count;
        bool resets;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
    };
    // A click resets when it completes a pair, either by the platform's count of 2 or by coming
    // within the interval, limit included. A completed pair is used up, so the click at 10.4 after
    // the pair at 10.2 starts afresh. A slow click becomes the new first one: 11.2 pairs with 11,
    // not with 10.
    const std::vector<Case> cases = {
        {"a single click", {{10, 1, false}}},
        {"a quick pair", {{10, 1, false}, {10.3, 1, true}}},
        {"the platform's double click", {{10, 1, false}, {10.3, 2, true}}},
        {"a slow pair is two first clicks", {{10, 1, false}, {10.6, 1, false}}},
        {"exactly at the interval", {{10, 1, false}, {10.5, 1, true}}},
        {"a triple click resets once", {{10, 1, false}, {10.2, 2, true}, {10.4, 1, false}}},
        {"a triple click counted 3", {{10, 1, false}, {10.2, 2, true}, {10.4, 3, false}}},
        {"four quick clicks are two pairs",
         {{10, 1, false}, {10.1, 2, true}, {10.2, 1, false}, {10.3, 2, true}}},
        {"a late click after a slow one pairs with it", {{10, 1, false}, {11, 1, false}, {11.2, 1, true}}},
    };
    for (const Case& c : cases) {
        // A fresh rule for each case, as it remembers earlier clicks and would pair across cases.
        ClickRule rule;
        for (std::size_t i = 0; i < c.clicks.size(); ++i)
            EXPECT_EQ(rule.mouseDown(c.clicks[i].time, c.clicks[i].count, interval), c.clicks[i].resets)
                << c.name << ", click " << i + 1;
    }
}
