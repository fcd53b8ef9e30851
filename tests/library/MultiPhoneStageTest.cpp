/*
 * Checks the stage from geometry to pixels: first the layout worked out from three render sizes,
 * then the style a phone is rendered with, and last a finished stage. The drawing test takes its
 * sample points from stageLayout, so it relies on the numbers the layout test pins down. Stage
 * positions have their origin at the lower left with y growing upwards, while QImage counts its
 * rows from the top.
 */
#include "library/MultiPhoneStage.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(StageLayout, WorkedExamples) {
    struct Row {
        const char* name;
        std::vector<QSize> renders;
        int margin;
        int gap;
        int band;
        QSize canvas;
        std::vector<QPointF> phones;
        double titlePoints;
    };
    // In the first row the width is 2 * 250 + 3 * 1500 + 2 * 300 = 5600 and the height 2 * 250 +
    // 187 + 3000 = 3687. Phones line up at their upper edges, not their feet: in the second row
    // 537 + 2900, 437 + 3000 and 487 + 2950 all give 3437. The title size is 0.55 of the band: 187
    // gives 102.85 and 28 gives 15.4.
    const Row rows[] = {
        {"three equal renders",
         {{1500, 3000}, {1500, 3000}, {1500, 3000}},
         250,
         300,
         187,
         {5600, 3687},
         {{250, 437}, {2050, 437}, {3850, 437}},
         102.85},
        {"tallest in the middle",
         {{1400, 2900}, {1500, 3000}, {1450, 2950}},
         250,
         300,
         187,
         {5450, 3687},
         {{250, 537}, {1950, 437}, {3750, 487}},
         102.85},
        {"very small renders: the floors win",
         {{100, 200}, {100, 200}, {100, 200}},
         24,
         24,
         28,
         {396, 276},
         {{24, 52}, {148, 52}, {272, 52}},
         15.4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StageLayout layout = stageLayout(row.renders);
        EXPECT_EQ(layout.margin, row.margin);
        EXPECT_EQ(layout.gap, row.gap);
        EXPECT_EQ(layout.labelBand, row.band);
        EXPECT_EQ(QSize(layout.width, layout.height), row.canvas);
        EXPECT_NEAR(layout.titlePoints, row.titlePoints, 1e-9);
        EXPECT_EQ(layout.titleBaselineY, row.margin);
        ASSERT_EQ(layout.phones.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // QRectF's topLeft is the corner with the smallest y, which here is the phone's lower
            // left on the stage.
            EXPECT_EQ(layout.phones[i].topLeft(), row.phones[i]);
            EXPECT_EQ(layout.phones[i].size(), QSizeF(row.renders[i]));
        }
    }
}

TEST(StageRenderStyle, ModelNoBackdropAutoCanvasRestKept) {
    // Model, backdrop and canvas get values the result must replace; finish and island must come
    // through unchanged.
    StyleConfig live;
    live.backdrop = Backdrop::sunset;
    live.canvas = CanvasSize::story;
    live.finish = FrameFinish::titanium;
    live.island = false;
    live.model = ModelPreset::iphone16;
    const StyleConfig render = stageRenderStyle(live, ModelPreset::iphoneAir);
    EXPECT_EQ(render.model, ModelPreset::iphoneAir);
    EXPECT_EQ(render.backdrop, Backdrop::none);
    EXPECT_EQ(render.canvas, CanvasSize::auto_);
    EXPECT_EQ(render.finish, FrameFinish::titanium);
    EXPECT_FALSE(render.island);
}

QRgb pixelAt(const QImage& image, double x, double y) {
    // Turns y round: y = 0 reads the image's last row, height - 1.
    return image.pixel(int(x), image.height() - 1 - int(y));
}

TEST(DrawMultiPhoneStage, PhonesAtTheirPlacesTitlesBelowOnTheDarkGradient) {
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    std::vector<StageRender> renders;
    const QSize sizes[] = {{300, 580}, {320, 600}, {310, 590}};
    for (int i = 0; i < 3; ++i) {
        QImage image(sizes[i], QImage::Format_ARGB32_Premultiplied);
        image.fill(colours[i]);
        renders.push_back({image, title(STAGE_MODELS[size_t(i)])});
    }
    const auto stage = drawMultiPhoneStage(renders);
    ASSERT_TRUE(stage);
    const StageLayout layout = stageLayout({sizes[0], sizes[1], sizes[2]});
    ASSERT_EQ(stage->size(), QSize(layout.width, layout.height));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRectF phone = layout.phones[size_t(i)];
        EXPECT_EQ(QColor::fromRgb(pixelAt(*stage, phone.left() + 1, phone.top() + 1)), colours[i]);
        EXPECT_EQ(QColor::fromRgb(pixelAt(*stage, phone.right() - 1, phone.bottom() - 1)), colours[i]);
        EXPECT_NE(QColor::fromRgb(pixelAt(*stage, phone.left() - 1, phone.center().y())), colours[i]);
        // Some bright title pixels in the label band under the phone.
        int bright = 0;
        // The limit of 150 leaves out all but the title: qGray of the pure red, green and blue
        // phones is 87, 127 and 39, and the gradient is darker than the limit too.
        for (double y = layout.margin; y < layout.margin + layout.labelBand; ++y)
            for (double x = phone.left(); x < phone.right(); ++x)
                bright += qGray(pixelAt(*stage, x, y)) > 150;
        EXPECT_GT(bright, 20);
    }
    // The dark default gradient: top and bottom rows are its two ends.
    EXPECT_NEAR(qRed(pixelAt(*stage, 2, layout.height - 1)), 44, 2);
    EXPECT_NEAR(qBlue(pixelAt(*stage, 2, layout.height - 1)), 60, 2);
    EXPECT_NEAR(qRed(pixelAt(*stage, 2, 0)), 22, 2);
    EXPECT_NEAR(qBlue(pixelAt(*stage, 2, 0)), 32, 2);
}

} // namespace
