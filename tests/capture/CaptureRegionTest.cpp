/*
 * Pins down how a screen rectangle measured from the bottom left becomes a region measured from
 * the top left, as text in points and as scaled pixels, and how that region closes the failure
 * alert. The tests are tables of cases that share no state.
 */
#include "capture/CaptureRegion.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureRegion, RoundsEachValueOnItsOwnHalvesAwayFromZero) {
    struct Case {
        const char* name;
        QRectF screenRect; // global points, origin bottom left, y up
        double firstScreenHeight;
        const char* expected;
    };
    // Y is flipped by taking the rectangle's y and height from the first screen's height, and only
    // the result is rounded: 1117 - 200.5 - 596 = 320.5 gives 321. A screen above the first gives
    // a negative value: 1080 - 1200.5 - 600 = -720.5 gives -721.
    const std::vector<Case> cases = {
        {"worked example", {100.4, 200.5, 276.5, 596.0}, 1117, "100,321,277,596"},
        {"whole numbers", {0, 0, 400, 870}, 1080, "0,210,400,870"},
        {"screen left of the first", {-100.5, 100, 300, 600}, 1080, "-101,380,300,600"},
        {"screen above the first", {200, 1200.5, 300, 600}, 1080, "200,-721,300,600"},
        {"negative half rounds away from zero", {-0.5, 1080, 10.5, 0.5}, 1080, "-1,-1,11,1"},
        {"just under a half", {0.49, 0, 2.49, 2.49}, 100, "0,98,2,2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regionString(captureRegion(c.screenRect, c.firstScreenHeight)), c.expected) << c.name;
}

TEST(CaptureRegion, ScalesPointsToXPixels) {
    struct Case {
        const char* name;
        QRectF screenRect;
        double firstScreenHeight;
        double scale;
        QRect expected;
    };
    // Scaling comes before rounding: at scale 2 the width 276.5 becomes 553, where doubling the
    // rounded 277 would give 554.
    const std::vector<Case> cases = {
        {"scale 1 is the region string", {100.4, 200.5, 276.5, 596.0}, 1117, 1, {100, 321, 277, 596}},
        {"scale 2", {100.4, 200.5, 276.5, 596.0}, 1117, 2, {201, 641, 553, 1192}},
        {"scale 1.5", {100, 200, 401, 867}, 1117, 1.5, {150, 75, 602, 1301}},
        {"negative X at scale 2", {-100.25, 0, 300, 600}, 1080, 2, {-201, 960, 600, 1200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureRegion(c.screenRect, c.firstScreenHeight, c.scale), c.expected) << c.name;
}

TEST(CaptureRegion, FailureMessageEndsInTheRegionLine) {
    struct Case {
        const char* name;
        QString toolMessage;
        const char* expected;
    };
    // A message that is empty once trimmed puts no blank line before the region.
    const std::vector<Case> cases = {
        {"tool said nothing", "", "Region: 100,321,277,596"},
        {"only white space", " \n\t\r\n", "Region: 100,321,277,596"},
        {"message trimmed", "\n  caselume-screencapture: cannot open display \":9\"\n\n",
         "caselume-screencapture: cannot open display \":9\"\nRegion: 100,321,277,596"},
        {"tool did not answer", "The screen capture tool did not answer.",
         "The screen capture tool did not answer.\nRegion: 100,321,277,596"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grabFailureMessage(c.toolMessage, "100,321,277,596"), c.expected) << c.name;
}

} // namespace
