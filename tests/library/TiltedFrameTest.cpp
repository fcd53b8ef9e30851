/*
 * Checks the geometry and the drawing of a phone picture tilted in perspective over a backdrop
 * with a shadow. The layout is pinned first against numbers worked out by hand; the drawing tests
 * then use that same layout to choose where to sample the finished picture. Layout points have y
 * growing upwards from the bottom left while image rows grow downwards, so samples at layout
 * points go through one helper that flips them.
 */
#include "library/TiltedFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(TiltLayout, WorkedExample) {
    const TiltLayout layout = tiltLayout(1000, 2000);
    EXPECT_EQ(layout.warpedWidth, 940);
    EXPECT_EQ(layout.warpedHeight, 2000);
    // The margin is 0.12 x 1000 = 120 on each side, so the width is 940 + 2 x 120 = 1180.
    EXPECT_EQ(QSize(layout.canvasWidth, layout.canvasHeight), QSize(1180, 2240));
    // The base is 0.86 x 940 = 808.4 wide and centred: (1180 - 808.4) / 2 = 185.8. Its middle, 120
    // + 90 / 2 = 165, is level with the bottom of the phone's box.
    EXPECT_NEAR(layout.shadowBase.x(), 185.8, 1e-9);
    EXPECT_NEAR(layout.shadowBase.y(), 120, 1e-9);
    EXPECT_NEAR(layout.shadowBase.width(), 808.4, 1e-9);
    EXPECT_NEAR(layout.shadowBase.height(), 90, 1e-9);
    EXPECT_EQ(layout.phoneOrigin, QPointF(120, 165));
    // 75 pixels stay free above the phone's box.
    EXPECT_NEAR(layout.canvasHeight - (layout.phoneOrigin.y() + layout.warpedHeight), 75, 1e-9);

    // Top left, top right, bottom right, bottom left, with y upwards. The right edge is 0.12 x
    // 2000 = 240 shorter at each end.
    const QPointF corners[] = {{120, 2165}, {1060, 1925}, {1060, 405}, {120, 165}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(layout.corners[i].x(), corners[i].x(), 1e-9) << i;
        EXPECT_NEAR(layout.corners[i].y(), corners[i].y(), 1e-9) << i;
    }

    // Four ellipses around one centre, each larger one fainter; the fifth (alpha 0) is left out.
    ASSERT_EQ(layout.shadow.size(), 4u);
    const double alphas[] = {0.22, 0.165, 0.11, 0.055};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(layout.shadow[k].alpha, alphas[k], 1e-12);
        EXPECT_NEAR(layout.shadow[k].rect.center().x(), layout.shadowBase.center().x(), 1e-9);
        EXPECT_NEAR(layout.shadow[k].rect.center().y(), layout.shadowBase.center().y(), 1e-9);
    }
    EXPECT_NEAR(layout.shadow[3].rect.width(), 808.4 + 2 * 0.75 * 808.4 * 0.06, 1e-9);
}

TEST(TiltLayout, FractionalWidthsRoundUp) {
    const TiltLayout layout = tiltLayout(1179, 2556);
    EXPECT_EQ(layout.warpedWidth, 1109);       // 1108.26
    EXPECT_EQ(layout.canvasWidth, 1109 + 283); // + 2 x 141.48 = 1391.96
    EXPECT_EQ(layout.canvasHeight, 2863);      // 2862.72
}

// Takes a layout point, which must lie inside the image: in one 100 high, y = 0.5 reads row 99,
// the lowest.
QRgb pixelAt(const QImage& image, double x, double y) {
    return image.pixel(int(std::floor(x)), image.height() - 1 - int(std::floor(y)));
}

TEST(DrawTiltedFrame, TheWarpPutsTheCornersOnTheirPoints) {
    QImage phone(400, 800, QImage::Format_ARGB32_Premultiplied);
    phone.fill(Qt::white);
    const BackdropColors black{styleRGB(0, 0, 0), styleRGB(0, 0, 0)};
    const auto image = drawTiltedFrame(phone, black);
    ASSERT_TRUE(image);
    const TiltLayout layout = tiltLayout(400, 800);
    ASSERT_EQ(image->size(), QSize(layout.canvasWidth, layout.canvasHeight));

    // Each corner: 1.5 pixels inwards (towards the quad's centre) is the phone, 1.5
    // pixels outwards is the backdrop.
    QPointF centre;
    for (const QPointF& corner : layout.corners)
        centre += corner / 4;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QPointF corner = layout.corners[i];
        const QPointF towards = centre - corner;
        // Scaled to length 1, so that the factor 1.5 below is a distance in pixels.
        const QPointF unit = towards / std::hypot(towards.x(), towards.y());
        EXPECT_GT(qGray(pixelAt(*image, corner.x() + 1.5 * unit.x(), corner.y() + 1.5 * unit.y())), 200);
        EXPECT_LT(qGray(pixelAt(*image, corner.x() - 1.5 * unit.x(), corner.y() - 1.5 * unit.y())), 60);
    }
    // The right edge recedes: at mid-height it stands at 0.94 W, the wedges above and
    // below it are empty.
    const double right = layout.phoneOrigin.x() + 0.94 * 400;
    const double middle = layout.phoneOrigin.y() + 400;
    EXPECT_GT(qGray(pixelAt(*image, right - 2, middle)), 200);
    EXPECT_LT(qGray(pixelAt(*image, right + 2, middle)), 60);
    // The right edge ends 0.12 x 800 = 96 below the top of the box, so 3 below the top is in the
    // upper wedge.
    EXPECT_LT(qGray(pixelAt(*image, right - 2, layout.phoneOrigin.y() + 800 - 3)), 60);
    // Opaque everywhere, the shadow darker than nothing only where the backdrop is lit.
    EXPECT_EQ(qAlpha(image->pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(image->pixel(image->width() - 1, image->height() - 1)), 255);
}

TEST(DrawTiltedFrame, ShadowDarkensTheBackdropUnderThePhone) {
    QImage phone(400, 800, QImage::Format_ARGB32_Premultiplied);
    // A transparent phone adds no colour of its own, which leaves just the shadow over the
    // backdrop to measure.
    phone.fill(Qt::transparent);
    const BackdropColors grey{styleRGB(200, 200, 200), styleRGB(200, 200, 200)};
    const auto image = drawTiltedFrame(phone, grey);
    ASSERT_TRUE(image);
    const TiltLayout layout = tiltLayout(400, 800);
    const QPointF centre = layout.shadowBase.center();
    // Four ellipses cover the centre: 200 x (1-0.22)(1-0.165)(1-0.11)(1-0.055).
    EXPECT_NEAR(qRed(pixelAt(*image, centre.x(), centre.y())), 200 * 0.78 * 0.835 * 0.89 * 0.945, 3);
    // Level with the shadow's centre but left of its widest ellipse, the backdrop keeps its exact
    // value.
    EXPECT_EQ(qRed(pixelAt(*image, 2, centre.y())), 200);
}

} // namespace
