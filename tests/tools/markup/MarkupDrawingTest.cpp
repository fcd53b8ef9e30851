/*
 * Checks the sizes and geometry of markup as plain numbers, then paints shapes on small pictures
 * and reads the pixels back. The last tests hold two separate calculations against the painter:
 * SpotlightDims, which darkens raw rows, and paintedPixels, which bounds what a shape may change.
 * Shapes use y-up picture coordinates while QImage counts rows from the top, so on a picture H
 * high a box from y to y + h covers rows H - y - h up to H - y.
 */
#include "tools/markup/MarkupDrawing.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double EPS = 1e-9;

// The arrow's head points come through sines and cosines, so they are compared with a tolerance
// instead of bit for bit.
void expectPoint(const QPointF& actual, const QPointF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

TEST(MarkupNumbers, ArrowGeometry) {
    struct Row {
        const char* name;
        ArrowShape arrow;
        double imageWidth;
        double lineWidth;
        QPointF p1;
        QPointF p2;
    };
    const double l45 = 4 * 4.5; // head length on a 1000-pixel picture
    // The line is 0.0045 of the picture's width but at least 3: 500 gives 2.25, raised to 3, and
    // 1000 gives 4.5. The head is four lines long, 12 or 18. Its ends lie back from the tip at
    // 0.42 radians either side of the arrow's direction; in the second row p1 is about (83.56,
    // 7.34) and p2 about (83.56, -7.34).
    const Row rows[] = {
        {"narrow picture keeps the 3-pixel floor", {{0, 0}, {100, 0}}, 500, 3,
         {100 - 12 * std::cos(-0.42), -12 * std::sin(-0.42)}, {100 - 12 * std::cos(0.42), -12 * std::sin(0.42)}},
        {"1000 pixels wide: 4.5", {{0, 0}, {100, 0}}, 1000, 4.5,
         {100 - l45 * std::cos(-0.42), -l45 * std::sin(-0.42)}, {100 - l45 * std::cos(0.42), -l45 * std::sin(0.42)}},
        {"pointing up", {{50, 0}, {50, 100}}, 1000, 4.5,
         {50 - l45 * std::cos(M_PI / 2 - 0.42), 100 - l45 * std::sin(M_PI / 2 - 0.42)},
         {50 - l45 * std::cos(M_PI / 2 + 0.42), 100 - l45 * std::sin(M_PI / 2 + 0.42)}},
        {"a click: the head points along +x", {{20, 30}, {20, 30}}, 1000, 4.5,
         {20 - l45 * std::cos(-0.42), 30 - l45 * std::sin(-0.42)},
         {20 - l45 * std::cos(0.42), 30 - l45 * std::sin(0.42)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ArrowGeometry g = arrowGeometry(row.arrow, row.imageWidth);
        EXPECT_NEAR(g.lineWidth, row.lineWidth, EPS);
        // Whatever the direction or length, the tip is the arrow's own end point, so the table has
        // no column for it.
        expectPoint(g.tip, row.arrow.to);
        expectPoint(g.p1, row.p1);
        expectPoint(g.p2, row.p2);
    }
}

TEST(MarkupNumbers, StampSizesCellsAndRadii) {
    struct StampRow {
        double width;
        MarkupTextSize size;
        double expected;
    };
    // Sizes are fractions of the picture's width: 1.8%, 3%, 4.8% and 7.2%. Halving the width
    // therefore halves the text, as medium going from 30 to 15 shows.
    const StampRow stamps[] = {
        {1000, MarkupTextSize::small, 18}, {1000, MarkupTextSize::medium, 30}, {1000, MarkupTextSize::large, 48},
        {1000, MarkupTextSize::huge, 72},  {500, MarkupTextSize::medium, 15},  {500, MarkupTextSize::huge, 36},
    };
    for (const StampRow& row : stamps)
        EXPECT_NEAR(stampFontSize(row.width, row.size), row.expected, 1e-9) << row.width << " " << title(row.size).toStdString();

    // A cell is the box's width divided by 42, but at least 6: 420 / 42 = 10, 252 / 42 meets the
    // floor exactly, and a box 10 wide is raised to it.
    const std::pair<double, double> cells[] = {{10, 6}, {252, 6}, {420, 10}, {840, 20}};
    for (const auto& [width, cell] : cells)
        EXPECT_NEAR(blurCellSize(width), cell, EPS) << width;

    // The radius is 0.18 of the height, capped at 10: 50 gives 9, while 56 would give 10.08 and is
    // cut.
    const std::pair<double, double> radii[] = {{20, 3.6}, {50, 9}, {56, 10}, {400, 10}};
    for (const auto& [height, radius] : radii)
        EXPECT_NEAR(highlightCornerRadius(height), radius, 1e-9) << height;

    // Both sizes grow with the picture above a floor. The outline is 0.002 of the width, so 300
    // gives 0.6, raised to 1; the label is 0.016 of it, so 300 gives 4.8, raised to 9.
    EXPECT_EQ(placeholderOutlineWidth(300), 1);
    EXPECT_NEAR(placeholderOutlineWidth(1179), 2.358, 1e-9);
    EXPECT_EQ(placeholderLabelFontSize(300), 9);
    EXPECT_NEAR(placeholderLabelFontSize(1000), 16, 1e-9);
}

TEST(MarkupNumbers, SpotlightBandsHaveArea) {
    struct Row {
        const char* name;
        QRectF rect;
        std::vector<QRectF> bands;
    };
    const QSizeF image(200, 100);
    // Bands come in the order above, below, left, right, and those without area are left out. They
    // must not overlap, or a strip would be dimmed twice: in the first row they cover 10000 + 4000
    // + 1500 + 3300 = 18800, exactly the 20000 of the image less the 1200 of the box.
    const Row rows[] = {
        {"inside: four bands", {50, 20, 40, 30},
         {{0, 50, 200, 50}, {0, 0, 200, 20}, {0, 20, 50, 30}, {90, 20, 110, 30}}},
        {"touching the left and bottom edges", {0, 0, 40, 30}, {{0, 30, 200, 70}, {40, 0, 160, 30}}},
        {"full width band only above", {0, 0, 200, 60}, {{0, 60, 200, 40}}},
        {"the whole image dims nothing", {0, 0, 200, 100}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(spotlightBands(row.rect, image), row.bands);
    }
}

// A 200 x 100 mid-grey picture to draw on; pixel rows are Qt's (top first).
QImage grey() {
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(128, 128, 128));
    return image;
}

// Paints the shapes on a fresh grey picture. Without a blur source a blur is drawn as its
// on-screen placeholder; with one it is filled from that source, as when saving.
QImage drawn(const std::vector<MarkupShape>& shapes, const QImage* blurSource = nullptr) {
    QImage image = grey();
    QPainter painter(&image);
    drawMarkupShapes(painter, shapes, QSizeF(image.size()), blurSource);
    return image;
}

TEST(DrawMarkupShapes, SpotlightsAndHighlightsAddUp) {
    EXPECT_EQ(drawn({}), grey());

    // Box (50, 20)-(90, 50) in y-up pixels: Qt rows 50 to 79.
    const QImage spot = drawn({SpotlightShape{{50, 20, 40, 30}}});
    EXPECT_EQ(spot.pixel(70, 65), qRgb(128, 128, 128)); // inside
    const int dimmed = qRed(spot.pixel(10, 10));
    // Outside the box 45% of the brightness is left, 128 * 0.45 = 57.6. The tolerance of 2 leaves
    // room for rounding to whole channel values.
    EXPECT_NEAR(dimmed, 128 * 0.45, 2);
    EXPECT_EQ(spot.pixel(70, 95), spot.pixel(10, 10)); // below the box
    // A second spotlight dims the first one's box and darkens the outside again.
    const QImage twice = drawn({SpotlightShape{{50, 20, 40, 30}}, SpotlightShape{{0, 0, 20, 20}}});
    // Column 70 lies in the first box but outside the second, so it is dimmed once. Column 150 is
    // outside both and is dimmed twice, to about 25.9.
    EXPECT_NEAR(qRed(twice.pixel(70, 65)), dimmed, 2);
    EXPECT_NEAR(qRed(twice.pixel(150, 10)), 128 * 0.45 * 0.45, 2);

    const QImage overlap = drawn({HighlightShape{{20, 20, 60, 60}, MarkupColor::yellow},
                                  HighlightShape{{50, 20, 60, 60}, MarkupColor::yellow}});
    // The boxes span columns 20 to 80 and 50 to 110, so column 30 has one layer of tint and column
    // 65 has two.
    const QRgb once = overlap.pixel(30, 50);
    const QRgb both = overlap.pixel(65, 50);
    EXPECT_GT(qRed(once), 128);
    EXPECT_LT(qBlue(both), qBlue(once)); // yellow has little blue: more tint, less blue
}

TEST(DrawMarkupShapes, BlurShowsThePlaceholderOnScreenAndCellsWhenSaving) {
    // A red arrow under the blur box.
    const std::vector<MarkupShape> shapes = {ArrowShape{{10, 50}, {190, 50}, MarkupColor::red},
                                             BlurShape{{60, 30, 80, 40}}};
    const QImage screen = drawn(shapes);
    // The placeholder is see-through: the arrow shows faintly under it.
    const QRgb underPlaceholder = screen.pixel(63, 50);
    EXPECT_GT(qRed(underPlaceholder), qGreen(underPlaceholder) + 10);
    EXPECT_EQ(screen.pixel(30, 50), drawn({shapes[0]}).pixel(30, 50));

    // The source has no arrow in it. Cells taken from it leave the box plain grey, whereas cells
    // taken from the picture being painted would carry the arrow's red into the saved file.
    const QImage source = grey();
    const QImage saved = drawn(shapes, &source);
    for (int y = 30; y < 70; ++y)
        for (int x = 60; x < 140; ++x)
            ASSERT_EQ(saved.pixel(x, y), qRgb(128, 128, 128)) << "the arrow shows through at " << x << "," << y;
}

TEST(DrawMarkupShapes, TextStandsOnItsPointTheRightWayUp) {
    const TextShape stamp{"T", {40, 30}, MarkupColor::black, MarkupFont::bold, MarkupTextSize::huge};
    const QImage image = drawn({stamp});
    // The ink's extent, in Qt rows.
    int top = 100, bottom = -1, left = 200, right = -1;
    // Only pixels darker than half the grey count as ink, which leaves out the faint antialiased
    // fringe. The limits start inside out, so bottom stays at -1 if nothing was drawn.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (qRed(image.pixel(x, y)) < 64) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "no text drawn";
    // The bounds need the picture's size because the font size follows from its width: huge on 200
    // pixels is 14.4.
    const QRectF box = bounds(MarkupShape(stamp), QSizeF(200, 100));
    // Within the line box that stands on (40, 30), y up: Qt rows 70 - height to 70.
    EXPECT_GE(left, 40);
    EXPECT_LE(right, 40 + box.width());
    EXPECT_LE(bottom, 70);
    EXPECT_GE(top, 70 - box.height());
    EXPECT_GT(bottom, 70 - box.height() / 2) << "the glyph sits low in its box, on the baseline";
    // A T: its bar is at the top.
    auto inkWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < 200; ++x)
            n += qRed(image.pixel(x, y)) < 64;
        return n;
    };
    // One row in from each end avoids the partly covered edge rows. The bar must be more than
    // twice as wide as the stem, which a T drawn upside down would fail.
    EXPECT_GT(inkWidth(top + 1), 2 * inkWidth(bottom - 1));
}

} // namespace

namespace {

// A picture whose every pixel differs from its neighbours, partly translucent at the
// left as a framed mockup's edge can be.
QImage patterned(int width, int height) {
    // Filled as plain ARGB32, where colour and alpha are independent, then converted to the
    // premultiplied form the dimming works on. The first 12 columns get alphas of 100 to 111.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7 + y * 3) % 256, (x * y) % 256, (x + 2 * y) % 256, x < 12 ? 100 + x : 255));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Spotlights laid a run at a time over any rows end as one painter filling each one's
// bands in turn would leave them: fractional edges, a box off the picture's edge, a
// box that covers everything, boxes inside each other.
TEST(SpotlightDims, ARunOfThemDimsAsEachInTurn) {
    // The sixth box is smaller than a pixel: 0.2 wide inside column 60, and from y 30.5 to 31.1 it
    // crosses from row 49 into row 48. The fourth covers the whole picture and so has no bands,
    // yet it still counts as one of the seven.
    const std::vector<SpotlightShape> spotlights = {
        {{20.3, 10.5, 50.25, 30.7}}, {{0, 0, 60.5, 80}},   {{-10, 40.2, 40, 100}}, {{0, 0, 120, 80}},
        {{25, 15, 30, 20}},          {{60.5, 30.5, 0.2, 0.6}}, {{10, 10, 100, 60}},
    };
    const QImage picture = patterned(120, 80);
    const SpotlightDims dims(spotlights, QSizeF(picture.size()));
    ASSERT_EQ(dims.count(), 7);

    // The reference result: each spotlight on its own, in order, over all 80 rows. Both the
    // spotlight range and the row range exclude their upper end.
    QImage oneByOne = picture;
    for (int j = 0; j < dims.count(); ++j)
        dims.apply(oneByOne.bits(), oneByOne.bytesPerLine(), j, j + 1, 0, 80);
    // All at once, over rows cut where no spotlight's edge lies.
    QImage allAtOnce = picture;
    // The ranges meet without gap or overlap, so each row is dimmed exactly once by each
    // spotlight. Applying a row twice would darken it again.
    for (auto [top, bottom] : {std::pair{0, 7}, {7, 41}, {41, 42}, {42, 80}})
        dims.apply(allAtOnce.bits(), allAtOnce.bytesPerLine(), 0, dims.count(), top, bottom);
    // In two runs.
    QImage twoRuns = picture;
    // Both runs use 3 as their bound, so the fourth spotlight belongs to the second run only, and
    // the order stays that of the list.
    dims.apply(twoRuns.bits(), twoRuns.bytesPerLine(), 0, 3, 0, 80);
    dims.apply(twoRuns.bits(), twoRuns.bytesPerLine(), 3, 7, 0, 80);
    // Splitting by rows or by runs must not change a single bit, so these are exact. The painter
    // below is given a tolerance of 2 per channel.
    EXPECT_EQ(allAtOnce, oneByOne);
    EXPECT_EQ(twoRuns, oneByOne);

    QImage painted = picture;
    {
        // The inner block ends the painter before the picture's pixels are read.
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        drawMarkupShapes(painter, std::vector<MarkupShape>(spotlights.begin(), spotlights.end()),
                         QSizeF(picture.size()), nullptr);
    }
    // Each channel is compared by itself, alpha included, since dimming also affects the
    // translucent columns at the left.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            for (int shift : {0, 8, 16, 24})
                ASSERT_NEAR(int((oneByOne.pixel(x, y) >> shift) & 0xff), int((painted.pixel(x, y) >> shift) & 0xff),
                            2)
                    << x << "," << y << " shift " << shift;
}

// What a shape may change lies within its painted pixels, for text with marks stacked
// far above its line box too.
TEST(PaintedPixels, HoldEveryPixelAShapeChanges) {
    const QSizeF size(300, 200);
    const std::vector<MarkupShape> shapes = {
        ArrowShape{{20, 30}, {250, 160}, MarkupColor::red},
        ArrowShape{{100, 100}, {100, 100}, MarkupColor::black},
        TextShape{"Hi", {40, 60}, MarkupColor::white, MarkupFont::serif, MarkupTextSize::huge},
        TextShape{QString::fromUtf8("Z\u0301\u0301\u0301\u0301\u0301\u0301\u0300\u0300\u0316\u0316\u0316\u0316 g"),
                  {150, 80}, MarkupColor::black, MarkupFont::mono, MarkupTextSize::large},
        TextShape{QString::fromUtf8("Z\u0301\u0301\u0301\u0301\u0300\u0300 Zalgo"), {60, 100}, MarkupColor::red,
                  MarkupFont::serif, MarkupTextSize::huge},
        HighlightShape{{10.5, 20.25, 80.3, 30.6}, MarkupColor::yellow},
        BlurShape{{200.4, 10.6, 60, 40}},
    };
    for (const MarkupShape& shape : shapes) {
        QImage before(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        before.fill(qRgb(128, 128, 128));
        QImage after = before;
        {
            QPainter painter(&after);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            // A blur is painted both ways so that one rectangle has to hold both looks. Over this
            // even grey the cells alone change nothing; the placeholder drawn next is what makes
            // the blur's pixels differ.
            drawMarkupShapes(painter, {shape}, size, &before);
            drawMarkupShapes(painter, {shape}, size, nullptr);
        }
        const QRect painted = paintedPixels(shape, size, &after);
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                // The check runs one way: a changed pixel outside the rectangle fails, while a
                // rectangle larger than needed passes.
                if (after.pixel(x, y) == before.pixel(x, y)) continue;
                ++changed;
                ASSERT_TRUE(painted.contains(x, y)) << shape.index() << " changed " << x << "," << y;
            }
        // Without this, a shape that drew nothing at all would pass the containment check.
        EXPECT_GT(changed, 0) << shape.index();
    }
}

} // namespace
