/*
 * Checks how a window is picked from a front-to-back list and how the phone frame is then sized
 * and placed for fit, snap and balance. The list uses top-left coordinates while frames and
 * screens use bottom-left ones, so the height of the first screen is passed along for the flip. A
 * frame is worked out from the phone screen inside it: 24 points more in width and 138 more in
 * height, with the phone screen at least 264 wide. Screens, window lists and the process id are
 * plain values made up here, so no desktop is queried.
 */
#include "capture/FrameFitting.h"
#include "capture/FrontWindow.h"

#include "RectTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A phone screen of 1179 x 2556 pixels.
constexpr double PORTRAIT = 1179.0 / 2556.0;
// The same screen turned, so widths still come from multiplying a height by the ratio.
constexpr double LANDSCAPE = 2556.0 / 1179.0;
constexpr std::int64_t OWN_PID = 4242;

// A laptop screen 1117 points high with a 25-point panel on top, and a second screen to
// its right whose top lines up with the laptop's.
const ScreenArea LAPTOP{{0, 0, 1728, 1117}, {0, 0, 1728, 1092}};
// Its top is 317 + 800 = 1117, level with the laptop's; the upper 30 points are not part of the
// visible area.
const ScreenArea RIGHT{{1728, 317, 1280, 800}, {1728, 317, 1280, 770}};
// Turns a top-left y into a bottom-left one: 1117 - y - height.
constexpr double FIRST_SCREEN_HEIGHT = 1117;

// The number of our own top-level window that names no process.
constexpr std::uint32_t OWN_WINDOW_NUMBER = 77;

// Builds a list entry whose bounds are in top-left coordinates, although they are passed as a
// Rect. The defaults describe an ordinary window of a foreign process. Entries may share number 1,
// because the tests tell them apart by owner or bounds.
WindowInfo window(const char* owner, Rect topLeftBounds, std::optional<std::int32_t> pid = 100,
                  int layer = WindowInfo::LAYER_NORMAL, std::uint32_t number = 1) {
    WindowInfo info;
    info.number = number;
    info.ownerName = QString::fromUtf8(owner);
    info.ownerPid = pid;
    info.layer = layer;
    info.bounds = QRectF(topLeftBounds.x, topLeftBounds.y, topLeftBounds.width, topLeftBounds.height);
    return info;
}

// The window Snap Frame to Front Window centres on.
TEST(FrontWindowForSnap, SkipsOwnPanelsAndTinyWindows) {
    // Windows may name no process, so the process id alone cannot identify our own; the numbers
    // close that gap.
    const std::set<std::uint32_t> own{OWN_WINDOW_NUMBER};
    const std::vector<WindowInfo> windows{
        window("Caselume", {0, 0, 500, 500}, OWN_PID),
        window("Panel", {0, 0, 1920, 30}, 100, WindowInfo::LAYER_DOCK),
        window("Ours, no process", {0, 0, 500, 500}, std::nullopt, WindowInfo::LAYER_NORMAL, OWN_WINDOW_NUMBER),
        window("Tooltip", {0, 0, 40, 200}),
        window("Badge", {0, 0, 200, 40}),
        window("Small", {0, 0, 41, 41}),
        window("Browser", {0, 0, 900, 700})};
    ASSERT_TRUE(frontWindowInfo(windows, OWN_PID, own));
    // Both sides must be over 40 points: 40 x 200 and 200 x 40 are passed over and 41 x 41 is
    // taken, ahead of the larger window behind it.
    EXPECT_EQ(frontWindowInfo(windows, OWN_PID, own)->bounds, QRectF(0, 0, 41, 41)) << "the window called Small";
    // The first five entries are all disqualified, so the result is empty rather than a best
    // effort.
    EXPECT_FALSE(frontWindowInfo({windows.begin(), windows.begin() + 5}, OWN_PID, own));
    EXPECT_EQ(frontWindowInfo(windows, OWN_PID)->bounds, QRectF(0, 0, 500, 500))
        << "a window naming no process is another program's unless its number is ours";
}

TEST(FitCandidateMinimum, IsTheSmallestFramePlus28) {
    // The narrowest phone screen, 264 points, makes a frame 288 wide and 264 / PORTRAIT + 138 =
    // 710.34 high; 28 more on each gives 316 x 738.34. In landscape the 264 is still the width, so
    // the height drops to about 121.77 + 138 + 28.
    EXPECT_NEAR(fitCandidateMinimum(PORTRAIT).width, 316, 0.01);
    EXPECT_NEAR(fitCandidateMinimum(PORTRAIT).height, 738.34, 0.01);
    EXPECT_NEAR(fitCandidateMinimum(LANDSCAPE).height, 287.77, 0.01);
}

TEST(BestWindowUnderPhone, ChoosesTheQualifyingWindowOverlappingTheFrameMost) {
    // The frame window in bottom-left coordinates; in the window list's top-left ones it
    // covers (500, 217, 300, 700).
    const Rect frame{500, 200, 300, 700};
    // Taken from the function under test, so the size rows below probe the exact limit, 0.01 to
    // either side of passing.
    const Size minimum = fitCandidateMinimum(PORTRAIT);
    const Rect underFrame{400, 100, 800, 900};
    const Rect halfUnderFrame{650, 100, 800, 900};
    const Rect elsewhere{1300, 100, 400, 900};
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows;
        std::optional<QString> chosen;
    };
    // Overlap is an area. The fully covering window shares 300 x 700 with the frame and the
    // half-covering one 150 x 700, so the first wins even from further back. List order only
    // settles ties, including the tie at zero when nothing lies under the frame. Windows that fail
    // the size, layer or ownership test are dropped before that comparison.
    const Case cases[] = {
        {"larger overlap further back wins",
         {window("Small overlap", halfUnderFrame), window("Editor", underFrame)},
         "Editor"},
        {"equal overlap: the front-most wins",
         {window("Front", underFrame), window("Back", underFrame)},
         "Front"},
        {"nothing under the frame: the front-most qualifying window",
         {window("Tiny", {0, 0, 100, 100}), window("Front", elsewhere), window("Back", {0, 0, 400, 900})},
         "Front"},
        {"own windows never count",
         {window("Caselume", underFrame, OWN_PID), window("Browser", elsewhere)},
         "Browser"},
        {"other layers never count",
         {window("Panel", underFrame, 100, WindowInfo::LAYER_DOCK), window("Browser", elsewhere)},
         "Browser"},
        {"a window naming no process is another program's",
         {window("Tk", underFrame, std::nullopt), window("Browser", elsewhere)},
         "Tk"},
        {"our window naming no process never counts",
         {window("Ours", underFrame, std::nullopt, WindowInfo::LAYER_NORMAL, OWN_WINDOW_NUMBER),
          window("Browser", elsewhere)},
         "Browser"},
        {"our window number never counts, whatever process it names",
         {window("Ours", underFrame, 100, WindowInfo::LAYER_NORMAL, OWN_WINDOW_NUMBER),
          window("Browser", elsewhere)},
         "Browser"},
        {"exactly the minimum size qualifies",
         {window("Minimum", {500, 200, minimum.width, minimum.height})},
         "Minimum"},
        {"too narrow", {window("Narrow", {500, 200, minimum.width - 0.01, 1000})}, std::nullopt},
        {"too low", {window("Low", {500, 200, 1000, minimum.height - 0.01})}, std::nullopt},
        {"no windows", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<FitTarget> target =
            bestWindowUnderPhone(c.windows, OWN_PID, frame, FIRST_SCREEN_HEIGHT, PORTRAIT, {OWN_WINDOW_NUMBER});
        // An unexpected result ends the test before an empty name could be read.
        ASSERT_EQ(target.has_value(), c.chosen.has_value()) << c.name;
        if (target) {
            EXPECT_EQ(target->ownerName, *c.chosen) << c.name;
        }
    }
}

TEST(BestWindowUnderPhone, GivesBottomLeftBoundsAndAFallbackName) {
    const std::optional<FitTarget> target = bestWindowUnderPhone(
        {window("", {100, 50, 1000, 800})}, OWN_PID, {0, 0, 288, 710}, FIRST_SCREEN_HEIGHT, PORTRAIT);
    ASSERT_TRUE(target);
    // The flip gives y = 1117 - 50 - 800 = 267; x and the size are unchanged.
    EXPECT_EQ(target->rect, (Rect{100, 267, 1000, 800}));
    EXPECT_EQ(target->ownerName, QStringLiteral("Window"));
    EXPECT_EQ(fitMessage(target->ownerName), QStringLiteral("Fit to Window \u2713"));
}

TEST(ScreenHolding, TakesTheLargestOverlap) {
    const std::vector<ScreenArea> screens{LAPTOP, RIGHT};
    // Of the 400 points in width, 128 lie on the laptop and 272 on the right screen. Starting at
    // 1500 instead gives 228 and 172, so the answer changes. A rectangle touching neither screen
    // has no holder.
    EXPECT_EQ(screenHolding(screens, {1600, 400, 400, 400})->frame, RIGHT.frame);
    EXPECT_EQ(screenHolding(screens, {1500, 400, 400, 400})->frame, LAPTOP.frame);
    EXPECT_FALSE(screenHolding(screens, {5000, 5000, 400, 400}));
}

TEST(SmartFitFrame, FitsInsideTheTargetOnItsScreen) {
    struct Case {
        const char* name;
        Rect target;
        std::vector<ScreenArea> screens;
        Rect expected;
    };
    // The target is first cut to the visible area, then 14 points are left free above and below.
    // For the laptop row 900 - 28 = 872 is the frame's height, 872 - 138 = 734 the phone screen's,
    // and 734 x PORTRAIT + 24 = 362.57 the frame's width. It is centred on the target's middle, x
    // = 700. In the low row the same sum gives a phone screen about 200 wide, so the 264 minimum
    // takes over and the frame outgrows its target.
    const Case cases[] = {
        {"laptop example", {100, 100, 1200, 900}, {LAPTOP}, {518.71, 114, 362.57, 872}},
        // Too low for even the smallest frame, which is then moved up onto the screen.
        {"wide, low target", {0, 0, 1728, 600}, {LAPTOP}, {720, 0, 288, 710.34}},
        // Visible part 1000 x 750, on the right screen although the frame window starts
        // on the laptop.
        {"target on another screen", {1800, 337, 1000, 760}, {LAPTOP, RIGHT}, {2153.31, 351, 293.38, 722}},
        {"target under the panel strip is clipped",
         {100, 100, 1200, 1017},
         {LAPTOP},
         {497.50, 114, 405.01, 964}},
    };
    for (const Case& c : cases)
        expectNear(smartFitFrame(c.target, c.screens, LAPTOP.visible, PORTRAIT), c.expected, c.name);
}

TEST(SnapFrame, CentresOnTheFrontWindow) {
    const std::vector<ScreenArea> screens{LAPTOP, RIGHT};
    struct Case {
        const char* name;
        Rect frontBounds; // top-left coordinates
        bool controlsAbovePhone;
        Rect expected;
    };
    // The frame aims to be 24 points higher than the window: 800 becomes 824, and 686 x PORTRAIT +
    // 24 = 340.43 wide. The second row would come out about 433 wide that way, more than the
    // window's 400, so the width is held at 400 and the height follows as 376 / PORTRAIT + 138 =
    // 953.14. Both stay centred on the window after the flip to bottom-left coordinates.
    const Case cases[] = {
        {"the height decides", {100, 50, 1000, 800}, false, {429.79, 255, 340.43, 824}},
        {"the width decides", {100, 50, 400, 1000}, false, {100, 90.43, 400, 953.14}},
        // Kept on the right screen, not the laptop's that the frame window is on.
        {"front window on another screen", {1800, 50, 1000, 700}, true, {2152.85, 355, 294.30, 724}},
    };
    for (const Case& c : cases)
        expectNear(snapFrame(c.frontBounds, FIRST_SCREEN_HEIGHT, screens, LAPTOP.visible, PORTRAIT,
                             c.controlsAbovePhone),
                   c.expected, c.name);
}

TEST(BalancedFrame, GivesThePhoneScreen80PercentOfTheVisibleHeight) {
    // The phone screen is 0.8 x 875 = 700 high, so the frame is 838 and leaves 18.5 points above
    // and below.
    expectNear(balancedFrame({0, 0, 1440, 875}, PORTRAIT, false), {546.56, 18.5, 346.89, 838}, "portrait");
    // 0.8 of the height in landscape would be wider than the screen: the clamp holds.
    expectNear(balancedFrame({0, 0, 1440, 875}, LANDSCAPE, false), {0, 41.92, 1440, 791.15}, "landscape");
}

TEST(FrameFittingMessages, ReadAsTheUserSeesThem) {
    // The owner's name goes into the text as given; the other messages are fixed constants.
    EXPECT_EQ(fitMessage("Firefox"), QStringLiteral("Fit to Firefox \u2713"));
    EXPECT_EQ(NO_WINDOW_UNDERNEATH_MESSAGE, QStringLiteral("No window found underneath"));
    EXPECT_EQ(NO_WINDOW_TO_SNAP_MESSAGE, QStringLiteral("No window to snap to"));
    EXPECT_EQ(SNAPPED_MESSAGE, QStringLiteral("Snapped to front window \u2713"));
    EXPECT_EQ(BALANCED_MESSAGE, QStringLiteral("Balanced \u2014 centered with room to breathe \u2713"));
}

} // namespace
