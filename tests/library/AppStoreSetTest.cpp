#include "library/AppStoreSet.h"

#include <gtest/gtest.h>

namespace {

constexpr double TOLERANCE = 0.001;

void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), TOLERANCE);
    EXPECT_NEAR(actual.y(), expected.y(), TOLERANCE);
    EXPECT_NEAR(actual.width(), expected.width(), TOLERANCE);
    EXPECT_NEAR(actual.height(), expected.height(), TOLERANCE);
}

TEST(SlideLayout, WorkedExamples) {
    struct Row {
        const char* name;
        int slide;
        int phoneWidth;
        int phoneHeight;
        int band;
        QRectF phone;
    };
    const Row rows[] = {
        {"6.7-inch, height-bound", 0, 1400, 2900, 419, {117.1421, 514.08, 1055.7159, 2186.84}},
        {"6.5-inch, height-bound", 1, 1400, 2900, 403, {113.5724, 494.4, 1014.8552, 2102.2}},
        {"iPad, height-bound", 2, 1400, 2900, 409, {508.1338, 501.92, 1031.7324, 2137.16}},
        // Wider than tall: the width binds, 4 % free on either side.
        {"landscape on 6.7-inch", 0, 2000, 1000, 419, {51.6, 419 + (2377 - 593.4) / 2, 1186.8, 593.4}},
        // A small phone is enlarged to the box.
        {"small phone enlarged",
         0,
         100,
         200,
         419,
         {51.6 + (1186.8 - 1093.42) / 2, 419 + 95.08, 1093.42, 2186.84}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AppStoreSlide& slide = appStoreSlides()[size_t(row.slide)];
        const SlideLayout layout = slideLayout(slide, row.phoneWidth, row.phoneHeight);
        EXPECT_EQ(layout.band, row.band);
        EXPECT_EQ(layout.stage, slide.height - row.band);
        expectRect(layout.phone, row.phone);
    }
}

TEST(SlideLayout, SlideTable) {
    const auto& slides = appStoreSlides();
    EXPECT_EQ(slides[0].name, QStringLiteral("6.7-inch"));
    EXPECT_EQ(QSize(slides[0].width, slides[0].height), QSize(1290, 2796));
    EXPECT_EQ(slides[1].name, QStringLiteral("6.5-inch"));
    EXPECT_EQ(QSize(slides[1].width, slides[1].height), QSize(1242, 2688));
    EXPECT_EQ(slides[2].name, QStringLiteral("iPad"));
    EXPECT_EQ(QSize(slides[2].width, slides[2].height), QSize(2048, 2732));
}

// Pixels of a slide, read in canvas coordinates (origin bottom left).
QRgb pixelAt(const QImage& image, int x, int y) {
    return image.pixel(x, image.height() - 1 - y);
}

TEST(DrawAppStoreSlide, GradientBandAndCentredPhone) {
    QImage phone(140, 290, QImage::Format_ARGB32_Premultiplied);
    phone.fill(Qt::transparent);
    {
        QPainter painter(&phone);
        painter.fillRect(QRect(10, 10, 120, 270), QColor(255, 0, 0));
    }
    const BackdropColors colors{styleRGB(200, 40, 40), styleRGB(20, 60, 200)};
    const AppStoreSlide& slide = appStoreSlides()[0];
    const auto image = drawAppStoreSlide(slide, phone, colors);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(1290, 2796));

    // The band is exactly b high, flat and 35 % darker than the bottom colour.
    const QColor band = QColor::fromRgb(pixelAt(*image, 5, 5));
    EXPECT_EQ(band, QColor(13, 39, 130));
    EXPECT_EQ(QColor::fromRgb(pixelAt(*image, 5, 418)), band);
    EXPECT_NE(QColor::fromRgb(pixelAt(*image, 5, 419)), band);
    // The gradient: the bottom colour just above the band side, the top colour at the top.
    EXPECT_NEAR(QColor::fromRgb(pixelAt(*image, 5, 2795)).red(), 200, 2);
    EXPECT_NEAR(QColor::fromRgb(pixelAt(*image, 5, 2795)).blue(), 40, 2);
    // The phone's transparent corners show the gradient; its middle is the phone.
    const SlideLayout layout = slideLayout(slide, 140, 290);
    const QPointF middle = layout.phone.center();
    EXPECT_EQ(QColor::fromRgb(pixelAt(*image, int(middle.x()), int(middle.y()))), QColor(255, 0, 0));
    EXPECT_NE(QColor::fromRgb(pixelAt(*image, int(layout.phone.x()) + 2, int(layout.phone.y()) + 2)),
              QColor(255, 0, 0));
    // Opaque everywhere.
    for (int y = 0; y < image->height(); y += 97)
        for (int x = 0; x < image->width(); x += 89)
            ASSERT_EQ(qAlpha(image->pixel(x, y)), 255) << x << "," << y;
}

} // namespace
