/*
 * Checks the canvas's arithmetic without any widget: fitting a picture into a view, mapping a view
 * point back to a picture pixel, and turning a drag or typed text into a shape that may or may not
 * be kept. Y grows upwards here, so a rectangle's origin is its bottom-left corner and its top
 * edge has the larger y.
 */
#include "tools/markup/MarkupCanvas.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkupCanvas, PictureFitsTheView) {
    struct Row {
        const char* name;
        QSizeF view;
        QSizeF pixels;
        QRectF expected;
    };
    // The smaller of the two side ratios sets the scale and the spare room is split evenly. The
    // wide picture takes min(900 / 1800, 624 / 600) = 0.5, so it is 300 high with (624 - 300) / 2
    // = 162 below it. An empty picture has no ratio and gets the whole view.
    const Row rows[] = {
        {"tall phone shot in the editor's canvas", {900, 624}, {1179, 2556}, {(900 - 1179 * 624.0 / 2556) / 2, 0, 1179 * 624.0 / 2556, 624}},
        {"wide picture", {900, 624}, {1800, 600}, {0, 162, 900, 300}},
        {"small picture is scaled up", {900, 624}, {90, 62.4}, {0, 0, 900, 624}},
        {"no pixels: the whole view", {900, 624}, {0, 0}, {0, 0, 900, 624}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRectF r = imageDisplayRect(row.view, row.pixels);
        EXPECT_NEAR(r.x(), row.expected.x(), 1e-6);
        EXPECT_NEAR(r.y(), row.expected.y(), 1e-6);
        EXPECT_NEAR(r.width(), row.expected.width(), 1e-6);
        EXPECT_NEAR(r.height(), row.expected.height(), 1e-6);
    }
}

TEST(MarkupCanvas, ViewPointsMapHalfOpenIntoPixels) {
    // A 400 x 200 picture shown at half size from (50, 100).
    const QRectF shown(50, 100, 200, 100);
    const QSizeF pixels(400, 200);
    struct Row {
        const char* name;
        QPointF view;
        std::optional<QPointF> pixel;
    };
    // Subtract the origin, then scale by 400 / 200 = 2: (150, 150) becomes (100 * 2, 50 * 2) =
    // (200, 100). The right edge at 250 would give 400, one past the last column 399, which is why
    // the far edges are excluded.
    const Row rows[] = {
        {"bottom-left corner belongs", {50, 100}, QPointF(0, 0)},
        {"middle", {150, 150}, QPointF(200, 100)},
        {"just inside the right and top edges", {249.5, 199.5}, QPointF(399, 199)},
        {"the right edge does not", {250, 150}, std::nullopt},
        {"the top edge does not", {150, 200}, std::nullopt},
        {"left of the picture", {49.99, 150}, std::nullopt},
        {"below the picture", {150, 99.99}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QPointF> p = pixelPoint(row.view, shown, pixels);
        // Once both sides agree on having a value, reading row.pixel inside the branch below is
        // valid.
        ASSERT_EQ(p.has_value(), row.pixel.has_value());
        if (p) {
            EXPECT_NEAR(p->x(), row.pixel->x(), 1e-9);
            EXPECT_NEAR(p->y(), row.pixel->y(), 1e-9);
        }
    }
    // A picture shown with no width has no pixel under any point, and no scale could be worked out
    // for it.
    EXPECT_FALSE(pixelPoint({0, 0}, QRectF(0, 0, 0, 100), pixels));
}

TEST(MarkupCanvas, DragsMakeShapesAndSmallBoxesGo) {
    // The drag runs leftwards and up, so dragRect has to sort the corners: x from 10 to 30 and y
    // from 40 to 45, giving a positive 20 x 5.
    const QPointF start(30, 40), current(10, 45);
    EXPECT_EQ(dragRect(start, current), QRectF(10, 40, 20, 5));
    EXPECT_FALSE(shapeForDrag(MarkupTool::text, start, current, MarkupColor::red));

    const auto arrow = shapeForDrag(MarkupTool::arrow, start, current, MarkupColor::yellow);
    ASSERT_TRUE(arrow && std::holds_alternative<ArrowShape>(*arrow));
    // An arrow keeps its two ends as dragged instead of a sorted box, because their order says
    // where the head goes.
    EXPECT_EQ(std::get<ArrowShape>(*arrow).from, start);
    EXPECT_EQ(std::get<ArrowShape>(*arrow).to, current);
    EXPECT_EQ(std::get<ArrowShape>(*arrow).color, MarkupColor::yellow);
    const auto highlight = shapeForDrag(MarkupTool::highlight, start, current, MarkupColor::white);
    ASSERT_TRUE(highlight && std::holds_alternative<HighlightShape>(*highlight));
    EXPECT_EQ(std::get<HighlightShape>(*highlight).color, MarkupColor::white);
    EXPECT_TRUE(std::holds_alternative<BlurShape>(*shapeForDrag(MarkupTool::blur, start, current, {})));
    EXPECT_TRUE(std::holds_alternative<SpotlightShape>(*shapeForDrag(MarkupTool::spotlight, start, current, {})));

    struct Row {
        const char* name;
        MarkupShape shape;
        bool kept;
    };
    // A box needs both sides to be at least 4, so 3 x 40 fails on its width and 40 x 3.99 on its
    // height. Arrows are exempt, which keeps one of zero length.
    const Row rows[] = {
        {"a plain click's arrow", ArrowShape{{5, 5}, {5, 5}}, true},
        {"blur of exactly 4 x 4", BlurShape{{0, 0, 4, 4}}, true},
        {"blur 3 wide", BlurShape{{0, 0, 3, 40}}, false},
        {"highlight 3.99 high", HighlightShape{{0, 0, 40, 3.99}}, false},
        {"spotlight 4 x 4", SpotlightShape{{10, 10, 4, 4}}, true},
        {"spotlight 40 x 3", SpotlightShape{{10, 10, 40, 3}}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(keptOnRelease(row.shape), row.kept) << row.name;
}

TEST(MarkupCanvas, TextStampsAreTrimmedAndBlankOnesDoNothing) {
    const auto stamp = textStamp("  Hello ✓ 世界\n", {3, 4}, MarkupColor::black, MarkupFont::mono,
                                 MarkupTextSize::large);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->string, QString("Hello ✓ 世界"));
    EXPECT_EQ(stamp->point, QPointF(3, 4));
    EXPECT_EQ(stamp->font, MarkupFont::mono);
    EXPECT_EQ(stamp->size, MarkupTextSize::large);
    EXPECT_FALSE(textStamp("", {0, 0}, {}, {}, {}));
    // The no-break space counts as blank too, so trimming cannot stop at the ASCII spaces.
    EXPECT_FALSE(textStamp(" \t\n\u00a0", {0, 0}, {}, {}, {}));
}

} // namespace
