#include "platform/PngEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <random>

namespace {

QImage decode(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// A canvas with every kind of pixel: transparent, opaque, translucent, flat runs,
// rows that repeat and rows that do not.
QImage mixedCanvas(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = (x + y) % 7 == 0 ? 0 : (x * 3 + y) % 5 == 0 ? int(random() % 256) : 255;
            const QRgb color = y % 3 == 0 ? qRgb(40, 90, 200) : qRgb(int(random() % 256), x % 256, y % 256);
            line[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), alpha));
        }
    }
    return image;
}

TEST(PngEncoderTest, DecodesToTheSamePixels) {
    const struct {
        const char* name;
        int w, h;
    } rows[] = {{"one pixel", 1, 1},
                {"one row", 300, 1},
                {"one column", 1, 300},
                {"a few stripes", 37, 1001},
                {"canvas sized", 1440, 2817}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage canvas = mixedCanvas(row.w, row.h, unsigned(row.w * 7 + row.h));
        const QByteArray png = encodePng(canvas);
        ASSERT_FALSE(png.isEmpty());
        const QImage decoded = decode(png);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), canvas.size());
        EXPECT_TRUE(decoded.hasAlphaChannel());
        // Straight alpha in the file, which premultiplies back to the very same canvas.
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), canvas);
    }
}

TEST(PngEncoderTest, TakesOtherFormats) {
    QImage rgb(20, 10, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    const QImage decoded = decode(encodePng(rgb));
    EXPECT_EQ(decoded.pixel(19, 9), qRgb(1, 2, 3));
}

TEST(PngEncoderTest, NullImageGivesNoData) {
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

} // namespace
