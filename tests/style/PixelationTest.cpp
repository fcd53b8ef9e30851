#include "style/Pixelation.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <set>

namespace {

// One-pixel black and white squares: any cell of two or more pixels averages to grey,
// so a black or white pixel left in a box is an original one.
QImage checkerboard(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

TEST(PixelationBox, RoundsOutwardAndStaysInTheImage) {
    struct Row {
        const char* name;
        QRectF box;
        QRect expected;
    };
    const Row rows[] = {
        {"whole pixels stay", {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"fractions round outward", {10.2, 20.7, 29.5, 39.1}, {10, 20, 30, 40}},
        {"clamped at the origin", {-5.5, -3, 20, 10}, {0, 0, 15, 7}},
        {"clamped at the far edges", {90.5, 45, 50, 50}, {90, 45, 10, 35}},
        {"outside the image", {120, 10, 10, 10}, {}},
        {"no width", {10, 10, 0, 10}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixelationBox(row.box, QSize(100, 80)), row.expected);
    }
}

TEST(Pixelation, NoOriginalPixelIsLeftAndCellsAreCentredOnTheBox) {
    const QImage source = checkerboard(100, 80);
    QImage target = source;
    // Centre (40, 35), cells of 6: cell edges at 37, 43, ... and 32, 38, ...
    const QRectF box(10, 12, 60, 46);
    pixelateBox(target, source, box, 6);

    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb pixel = target.pixel(x, y);
            if (QRect(10, 12, 60, 46).contains(x, y)) {
                EXPECT_NE(pixel, qRgb(0, 0, 0)) << x << "," << y;
                EXPECT_NE(pixel, qRgb(255, 255, 255)) << x << "," << y;
            } else {
                ASSERT_EQ(pixel, source.pixel(x, y)) << "outside the box at " << x << "," << y;
            }
        }
    }
    // One colour across a cell, and a new cell from the edge at x = 37 and y = 32.
    QImage gradient(100, 80, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            gradient.setPixel(x, y, qRgb(x * 2, y * 3, 0));
    QImage cells = gradient;
    pixelateBox(cells, gradient, box, 6);
    EXPECT_EQ(cells.pixel(37, 32), cells.pixel(42, 37));
    EXPECT_NE(cells.pixel(36, 32), cells.pixel(37, 32));
    EXPECT_NE(cells.pixel(37, 31), cells.pixel(37, 32));
    // The cell from 37 to 43 holds the columns 37..42: red 74..84, average 79.
    EXPECT_EQ(qRed(cells.pixel(40, 34)), 79);
}

TEST(Pixelation, ReplacesWhatWasThereEvenWhereTheSourceIsTransparent) {
    QImage source(40, 40, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    // A blue dot in an otherwise transparent cell.
    source.setPixel(5, 5, qRgb(0, 0, 255));
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::red); // what a mark drawn over the picture left there
    pixelateBox(target, source, QRectF(0, 0, 40, 40), 8);

    std::set<QRgb> seen;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            seen.insert(target.pixel(x, y));
    EXPECT_EQ(seen.count(qRgb(255, 0, 0)), 0u) << "the red below shows through";
    EXPECT_EQ(seen.count(qRgb(0, 0, 255)), 0u) << "an original pixel is left";
    // Cells without the dot are transparent; the dot's cell holds its faint average.
    EXPECT_EQ(qAlpha(target.pixel(30, 30)), 0);
    EXPECT_GT(qAlpha(target.pixel(4, 4)), 0);
    EXPECT_LT(qAlpha(target.pixel(4, 4)), 16);
}

} // namespace
