/*
 * Checks the plain geometry and wording behind choosing content with a drag: two drag points
 * become a ratio-locked rectangle, which is tested for size, labelled, moved to its screen and
 * finally surrounded by a phone frame. The functions take numbers and return values, so no window
 * or event loop is involved. Coordinates start at the bottom left, so a larger y lies higher. In
 * the placement rows a frame is 24 points wider and 138 points higher than the phone screen it
 * holds.
 */
#include "capture/ContentSelection.h"

#include "RectTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A phone screen of 1179 x 2556 pixels in portrait.
constexpr double PORTRAIT = 1179.0 / 2556.0;

TEST(SelectionRect, KeepsTheRatioAndGrowsFromThePressPoint) {
    struct Case {
        const char* name;
        Point start, current;
        double ratio;
        std::optional<Rect> expected;
    };
    // The drag's width over its height is compared with the ratio. In the first row 300 / 50 is
    // above 0.5, so the height of 50 gives a width of 25; in "left and up" 100 / 800 is below it,
    // so the width of 100 gives a height of 200. The press point stays a corner whichever way the
    // drag goes.
    const Case cases[] = {
        {"height governs", {100, 100}, {400, 150}, 0.5, Rect{100, 100, 25, 50}},
        {"equal proportion: width governs, left and down",
         {500, 500},
         {300, 100},
         0.5,
         Rect{300, 100, 200, 400}},
        {"right and down", {100, 500}, {400, 100}, 0.5, Rect{100, 100, 200, 400}},
        {"left and up, width governs", {500, 100}, {400, 900}, 0.5, Rect{400, 100, 100, 200}},
        {"landscape ratio", {0, 0}, {1000, 1000}, 2, Rect{0, 0, 1000, 500}},
        {"horizontal drag", {100, 100}, {300, 100}, 0.5, std::nullopt},
        {"vertical drag", {100, 100}, {100, 300}, 0.5, std::nullopt},
        {"no drag", {100, 100}, {100, 100}, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Rect> rect = selectionRect(c.start, c.current, c.ratio);
        // A mismatch ends the test here, so the expected value is not read while empty.
        ASSERT_EQ(rect.has_value(), c.expected.has_value()) << c.name;
        if (rect) {
            EXPECT_EQ(*rect, *c.expected) << c.name;
        }
    }
}

TEST(SelectionRect, PointerIsPinnedToTheBounds) {
    const Rect bounds{0, 0, 1000, 800};
    // Each axis is clamped on its own and the far edge itself is allowed: 900 becomes 800, not
    // 799.
    EXPECT_EQ(clampedToBounds({-50, 900}, bounds), (Point{0, 800}));
    EXPECT_EQ(clampedToBounds({1200, -1}, bounds), (Point{1000, 0}));
    EXPECT_EQ(clampedToBounds({300, 400}, bounds), (Point{300, 400}));
}

TEST(SelectionRect, EightyPointsOnEachSideAreNeeded) {
    EXPECT_TRUE(isLargeEnoughSelection({0, 0, 80, 160}));
    EXPECT_TRUE(isLargeEnoughSelection({0, 0, 160, 80}));
    // The limit includes 80 itself and nothing is rounded up to it, so 79.9 in one direction is
    // enough to fail.
    EXPECT_FALSE(isLargeEnoughSelection({0, 0, 79, 158}));
    EXPECT_FALSE(isLargeEnoughSelection({0, 0, 300, 79.9}));
}

TEST(SizeBadge, ShowsWholePointsRoundedHalfAwayFromZero) {
    EXPECT_EQ(sizeBadgeText({0, 0, 540.4, 117.5}), QStringLiteral("540 \u00D7 118"));
    // 120.5 is the telling value: rounding half to even would give 120.
    EXPECT_EQ(sizeBadgeText({0, 0, 120.5, 240.4}), QStringLiteral("121 \u00D7 240"));
    EXPECT_EQ(sizeBadgeText({0, 0, 80, 160}), QStringLiteral("80 \u00D7 160"));
}

TEST(SizeBadge, SitsBelowTheTopUnlessTheSelectionIsLow) {
    // The box is the text plus 8 points at each side and 4 above and below, so 50 x 16 becomes 66
    // x 24. It is centred on x = 250, and its top lies 16 under the selection's: 700 - 16 - 24 =
    // 660.
    EXPECT_EQ(sizeBadgeBox({100, 100, 300, 600}, {50, 16}), (Rect{217, 660, 66, 24}));
    // 16 below the top would come closer than 8 to the bottom.
    EXPECT_EQ(sizeBadgeBox({100, 100, 300, 30}, {50, 16}), (Rect{217, 108, 66, 24}));
}

TEST(Hint, IsCentredTwentyPointsBelowTheTop) {
    // The text gains 16 points at each side and 8 above and below; y is 800 - 20 - 34 = 746.
    EXPECT_EQ(hintBox({0, 0, 1000, 800}, {300, 18}), (Rect{334, 746, 332, 34}));
    EXPECT_EQ(SELECTION_HINT_TEXT, QStringLiteral("Drag around the webpage content  \u2022  Esc cancels"));
}

TEST(SelectionOnScreen, AddsTheScreensOrigin) {
    EXPECT_EQ(selectionOnScreen({10, 20, 30, 40}, {1920, -200, 1280, 1024}), (Rect{1930, -180, 30, 40}));
}

TEST(PlaceContentSelection, PutsThePhoneScreenOnTheSelection) {
    using Outcome = ContentPlacement::Outcome;
    const Rect laptop{0, 0, 1728, 1092};
    struct Case {
        const char* name;
        Rect selection;
        Rect visible;
        Outcome outcome;
        Rect frame;
        bool controlsAbovePhone;
    };
    // The bar's side needs 126 of the 138 extra points and the other side 12. In the first row y
    // is therefore 300 - 126 = 174, in the second 50 - 12 = 38. The clipped row keeps 692 points
    // of height, 319.20 wide; its frame would start at 400 - 126 = 274, but moves down 12 so that
    // its top meets 1092.
    const Case cases[] = {
        {"room below: bar below",
         {300, 300, 330, 330 / PORTRAIT},
         laptop,
         Outcome::placed,
         {288, 174, 354, 853.42},
         false},
        {"room only above: bar above",
         {300, 50, 330, 330 / PORTRAIT},
         laptop,
         Outcome::placed,
         {288, 38, 354, 853.42},
         true},
        // 100 below, 92 above: 26 points come off the height, the centre stays, the
        // bar goes below (more room) and the frame is moved up onto the screen.
        {"no room on either side: shrunk",
         {300, 100, 900 * PORTRAIT, 900},
         laptop,
         Outcome::placed,
         {294.00, 0, 427.15, 1012},
         false},
        {"no room, shrinking would go under 264: placed unshrunk",
         {100, 60, 264, 264 / PORTRAIT},
         {0, 0, 1000, 700},
         Outcome::placed,
         {88, 0, 288, 710.34},
         false},
        // The top runs into the panel strip: the frame takes the largest portrait
        // rectangle inside the visible part, on its centre, and stays on screen.
        {"clipped by the visible frame keeps the ratio",
         {400, 400, 400, 400 / PORTRAIT},
         laptop,
         Outcome::placed,
         {428.40, 262, 343.20, 830},
         false},
        {"outside the visible frame", {2000, 100, 300, 650}, laptop, Outcome::outsideScreen, {}, false},
        {"narrower than the smallest phone screen",
         {500, 500, 80, 160},
         laptop,
         Outcome::tooNarrow,
         {},
         false},
        {"263 points wide", {500, 300, 263, 263 / PORTRAIT}, laptop, Outcome::tooNarrow, {}, false},
        // Clipped to 600 x 192, whose portrait part is only 88.56 points wide.
        {"clipped to a strip too low for a phone screen",
         {100, 900, 600, 600 / PORTRAIT},
         laptop,
         Outcome::tooNarrow,
         {},
         false},
    };
    for (const Case& c : cases) {
        const ContentPlacement placement = placeContentSelection(c.selection, c.visible, PORTRAIT);
        ASSERT_EQ(placement.outcome, c.outcome) << c.name;
        // Rejected rows have no meaningful frame or bar side to compare.
        if (c.outcome != Outcome::placed) continue;
        expectNear(placement.frame, c.frame, c.name);
        EXPECT_EQ(placement.controlsAbovePhone, c.controlsAbovePhone) << c.name;
    }
}

TEST(PlaceContentSelection, ReportsEachOutcome) {
    using Outcome = ContentPlacement::Outcome;
    EXPECT_EQ(contentPlacementMessage(Outcome::placed), QStringLiteral("Content selected \u2713"));
    EXPECT_EQ(contentPlacementMessage(Outcome::outsideScreen),
              QStringLiteral("Selection was outside the screen"));
    EXPECT_EQ(contentPlacementMessage(Outcome::tooNarrow), QStringLiteral("Select a larger content area"));
    EXPECT_EQ(SELECTION_CANCELLED_MESSAGE, QStringLiteral("Selection cancelled"));
}

} // namespace
