#include "core/ScreenCoordinates.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ScreenCoordinates, FlipBetweenBottomLeftAndTopLeft) {
    // The default frame on a 900-point-high primary screen whose visible area is
    // (0, 0, 1440, 875) in bottom-left points.
    const Rect frame{576, 82.33, 288, 710.34};
    const QRectF qt = toQtRectF(frame, 900);
    EXPECT_DOUBLE_EQ(qt.y(), 900 - 82.33 - 710.34);
    const Rect back = fromQtRect(qt, 900);
    EXPECT_NEAR(back.y, frame.y, 1e-9) << "the flip is its own inverse";
    EXPECT_EQ(back.x, frame.x);
    EXPECT_EQ(back.size(), frame.size());
    EXPECT_EQ(fromQtPoint(QPointF(10, 0), 900), (Point{10, 900}));

    struct Case {
        const char* name;
        Rect rect;
        double height;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"whole numbers", {0, 114, 288, 596}, 710, QRect(0, 0, 288, 596)},
        // Edges 107.33 and 817.67 round to 107 and 818.
        {"fractional frame", frame, 900, QRect(576, 107, 288, 711)},
        {"half a point rounds away from zero", {0.5, 0.5, 10, 10}, 100, QRect(1, 90, 10, 10)},
        {"negative halves too", {-0.5, 0, 10, 10}, 100, QRect(-1, 90, 11, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toQtRect(c.rect, c.height), c.expected) << c.name;
}

TEST(ScreenCoordinates, AWindowFrameKeepsItsRoundedSizeWherever) {
    // The default frame's 710.34 points high: edge by edge it came out 710 or 711 high
    // depending on where it stood; as a rectangle it is always 710.
    struct Case {
        const char* name;
        Rect rect;
        double height;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"fractional frame", {576, 82.33, 288, 710.34}, 900, QRect(576, 107, 288, 710)},
        {"moved a little", {576, 82.0, 288, 710.34}, 900, QRect(576, 108, 288, 710)},
        {"half a point rounds away from zero", {0.5, 0.5, 10.5, 10}, 100, QRect(1, 90, 11, 10)},
        {"negative halves too", {-0.5, 0, 10, 10}, 100, QRect(-1, 90, 10, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toQtWindowRect(c.rect, c.height), c.expected) << c.name;
    for (double y = 80; y < 82; y += 0.1)
        EXPECT_EQ(toQtWindowRect({576, y, 288, 710.34}, 900).height(), 710) << y;
}
