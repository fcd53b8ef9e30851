/*
 * Follows the automatic backdrop from picture to message: averageSampleColor reduces an image to
 * one colour, contrastBackdropColor turns an average into a lighter or darker backdrop, and
 * autoBackdropMessage writes that as hex. The first test feeds averages straight into the last two
 * steps, the second checks the sampling alone, so a failure points at one stage.
 */
#include "tools/backdrop/AutoBackdrop.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoBackdrop, ContrastColourAndItsTruncatedReport) {
    struct Row {
        const char* name;
        RGBColor average;
        RGBColor backdrop;
        const char* message;
    };
    // Above a luminance of 0.55 each channel is multiplied by 0.32; otherwise it moves 78% of the
    // way to 1. White gives 0.32 * 255 = 81.6, cut to 81 or 0x51; 0.55 gives 0.901, and 229.755 is
    // cut to 229 or 0xE5.
    const Row rows[] = {
        {"white darkens", {1, 1, 1, 1}, {0.32, 0.32, 0.32, 1}, "Auto backdrop #515151"},
        {"black lightens", {0, 0, 0, 1}, {0.78, 0.78, 0.78, 1}, "Auto backdrop #C6C6C6"},
        {"luminance of exactly 0.55 lightens", {0.55, 0.55, 0.55, 1},
         {0.55 + (1 - 0.55) * 0.78, 0.55 + (1 - 0.55) * 0.78, 0.55 + (1 - 0.55) * 0.78, 1}, "Auto backdrop #E5E5E5"},
        {"just above 0.55 darkens", {0.56, 0.56, 0.56, 1}, {0.32 * 0.56, 0.32 * 0.56, 0.32 * 0.56, 1},
         "Auto backdrop #2D2D2D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RGBColor c = contrastBackdropColor(row.average);
        EXPECT_NEAR(c.red, row.backdrop.red, 1e-12);
        EXPECT_NEAR(c.green, row.backdrop.green, 1e-12);
        EXPECT_NEAR(c.blue, row.backdrop.blue, 1e-12);
        EXPECT_EQ(c.alpha, 1);
        EXPECT_EQ(autoBackdropMessage(c), row.message);
    }
    // The pure primaries isolate each weight. The three add up to 1, so a grey's luminance is its
    // own channel value, which is what puts the 0.55 row on the threshold.
    EXPECT_NEAR(luminance({1, 0, 0, 1}), 0.2126, 1e-12);
    EXPECT_NEAR(luminance({0, 1, 0, 1}), 0.7152, 1e-12);
    EXPECT_NEAR(luminance({0, 0, 1, 1}), 0.0722, 1e-12);
    // 127.5 is cut to 127, not rounded; the picker's report rounds it.
    EXPECT_EQ(autoBackdropMessage({0.5, 0.5, 0.5, 1}), "Auto backdrop #7F7F7F");
    EXPECT_EQ(pickedBackdropMessage({0.5, 0.5, 0.5, 1}), "Backdrop #808080");
}

TEST(AutoBackdrop, SamplesTheCentralGridLeavingOutTransparency) {
    // 2 x 2: one sample, the top-left pixel.
    QImage tiny(2, 2, QImage::Format_ARGB32);
    tiny.fill(qRgb(255, 255, 255));
    tiny.setPixel(0, 0, qRgb(255, 0, 0));
    const auto sampled = averageSampleColor(tiny);
    ASSERT_TRUE(sampled);
    EXPECT_EQ(*sampled, (RGBColor{1, 0, 0, 1}));

    // The grid starts at w/5 and h/5 and steps by 8: on 100 x 100, x and y of
    // 20, 28, ..., 76 (8 per side). Everything else is left out.
    QImage grid(100, 100, QImage::Format_ARGB32);
    // Blue marks every pixel off the grid: a single sample taken elsewhere would raise blue above
    // 0 and break the exact comparison.
    grid.fill(qRgb(0, 0, 255));
    for (int y = 20; y < 80; y += 8)
        for (int x = 20; x < 80; x += 8)
            grid.setPixel(x, y, qRgb(0, 255, 0));
    EXPECT_EQ(averageSampleColor(grid), (RGBColor{0, 1, 0, 1}));

    // A framed mockup: opaque grey content on a transparent canvas averages to grey.
    QImage framed(100, 100, QImage::Format_ARGB32);
    // Of the 64 samples only 10 (x of 44 and 52, y of 36 to 68) fall on the grey. Counting the
    // transparent ones as black would give 0.125 instead of 204 / 255 = 0.8.
    framed.fill(Qt::transparent);
    for (int y = 30; y < 70; ++y)
        for (int x = 40; x < 60; ++x)
            framed.setPixel(x, y, qRgb(204, 204, 204));
    const auto grey = averageSampleColor(framed);
    ASSERT_TRUE(grey);
    EXPECT_NEAR(grey->red, 0.8, 1e-4);

    QImage clear(100, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_FALSE(averageSampleColor(clear));
    // A picture one pixel wide yields no colour even though it is fully opaque.
    QImage line(1, 100, QImage::Format_ARGB32);
    line.fill(Qt::white);
    EXPECT_FALSE(averageSampleColor(line));
}

} // namespace
