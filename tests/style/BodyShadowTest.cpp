#include "style/BodyShadow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BodyShadowTest, FullInsideNoneFarOutsideHalfOnTheEdge) {
    const RoundedRectShadow shadow(QRectF(100, 200, 1000, 2000), 110, 30);
    EXPECT_NEAR(shadow.coverageAt(600, 1200), 1, 1e-4);
    EXPECT_EQ(shadow.coverageAt(20, 1200), 0);
    EXPECT_EQ(shadow.coverageAt(600, 2300), 0);
    // The left edge at x = 100 lies between pixels 99 and 100.
    EXPECT_NEAR((shadow.coverageAt(99, 1200) + shadow.coverageAt(100, 1200)) / 2, 0.5, 0.01);
    // A rounded corner lets more light through than a straight edge.
    EXPECT_LT(shadow.coverageAt(105, 205), shadow.coverageAt(105, 1200));
}

TEST(BodyShadowTest, SymmetricAndSmoothAcrossThePatchSeams) {
    // Edges on whole pixels: the shadow mirrors exactly about the shape's centre.
    const QRectF shape(100, 150, 1259, 2637);
    const RoundedRectShadow shadow(shape, 111.4, 27.2);
    const QRect bounds = shadow.bounds();
    float steepest = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const float here = shadow.coverageAt(x, y);
            ASSERT_NEAR(here, shadow.coverageAt(100 + 1359 - 1 - x, y), 1e-4) << x << "," << y;
            ASSERT_NEAR(here, shadow.coverageAt(x, 150 + 2787 - 1 - y), 1e-4) << x << "," << y;
            steepest = std::max({steepest, std::abs(shadow.coverageAt(x + 1, y) - here),
                                 std::abs(shadow.coverageAt(x, y + 1) - here)});
        }
    }
    // A blur of sigma 13.6 rises at most about 1 / (sigma * sqrt(2 pi)) a pixel.
    EXPECT_LT(steepest, 0.04f);
}

TEST(BodyShadowTest, DarkensOnlyAroundTheBody) {
    QImage canvas(400, 600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRectF body(50.5, 50.5, 300, 500);
    drawBodyShadow(canvas, body, 40, 20, 24, 0.55);
    const QRgb below = canvas.pixel(200, 560); // under the bottom edge, in the offset
    EXPECT_GT(qAlpha(below), 60);
    EXPECT_LT(qAlpha(below), 141); // never beyond 0.55
    EXPECT_EQ(qRed(below), 0);
    EXPECT_EQ(canvas.pixel(200, 300), 0u); // hidden under the body: left alone
    EXPECT_EQ(canvas.pixel(2, 2), 0u);     // beyond the blur
    EXPECT_GT(qAlpha(canvas.pixel(200, 560)), qAlpha(canvas.pixel(200, 40))); // it falls downwards
}

} // namespace
