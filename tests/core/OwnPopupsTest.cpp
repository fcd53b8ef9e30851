#include "core/OwnPopups.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Clock = OwnPopups::Clock;

const QRect AREA(100, 100, 200, 400);
// Two pop-ups, known by their addresses.
const int menu = 0;
const int list = 0;

// A pop-up counts over the places it stood, from its showing until a little after it
// was hidden, for grabs that started at any moment in between.
TEST(OwnPopups, CoverTheAreaFromShowingUntilAfterHiding) {
    OwnPopups popups;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(popups.covered(AREA, start - 1h));

    // Shown two seconds ago, hidden one second ago.
    popups.shown(&menu, QRect(250, 450, 200, 600), start - 2s);
    EXPECT_TRUE(popups.coveredNow(AREA));
    EXPECT_TRUE(popups.covered(AREA, start - 1h)) << "a grab that began before it opened";
    EXPECT_FALSE(popups.covered(QRect(0, 0, 100, 100), start)) << "another area";
    EXPECT_FALSE(popups.covered(QRect(450, 100, 50, 50), start)) << "beside it";
    popups.hidden(&menu, start - 1s);
    EXPECT_FALSE(popups.coveredNow(AREA));
    EXPECT_TRUE(popups.covered(AREA, start - 1500ms)) << "a grab that began while it was shown";
    EXPECT_TRUE(popups.covered(AREA, start - 1s + OwnPopups::LINGER)) << "while its pixels may linger";
    EXPECT_FALSE(popups.covered(AREA, start - 1s + OwnPopups::LINGER + 1ms));

    // Hidden just now: it still lingers.
    popups.shown(&menu, QRect(250, 450, 200, 600));
    popups.hidden(&menu);
    EXPECT_TRUE(popups.coveredNow(AREA));
    // A pop-up hidden that was never shown changes nothing.
    popups.hidden(&list);
    EXPECT_TRUE(popups.coveredNow(AREA));
}

// Shown again while shown, a pop-up has moved: it leaves its old place (lingering there)
// and covers the new one. Each pop-up counts on its own.
TEST(OwnPopups, MovedAndSeveral) {
    OwnPopups popups;
    const Clock::time_point start = Clock::now();
    popups.shown(&menu, QRect(150, 150, 50, 50), start - 2s);
    popups.shown(&menu, QRect(600, 600, 50, 50), start - 1s);
    EXPECT_FALSE(popups.coveredNow(AREA)) << "moved away a second ago";
    EXPECT_TRUE(popups.covered(AREA, start - 1s)) << "stood there then";
    EXPECT_TRUE(popups.coveredNow(QRect(600, 600, 10, 10)));

    popups.shown(&list, QRect(120, 120, 10, 10), start);
    popups.hidden(&menu, start - 1h);
    EXPECT_TRUE(popups.coveredNow(AREA)) << "the list is still open";
    popups.hidden(&list, start - 1h);
    EXPECT_FALSE(popups.coveredNow(AREA));
}

} // namespace
