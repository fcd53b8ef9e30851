/*
 * Encodes generated canvases and reads the PNG back with Qt's own reader, so the encoder is judged
 * by pixels and, in one test, by the colour type byte of the header. The canvases depend only on
 * size and seed, so a failing case comes back with the same pixels. One test calls the encoder
 * from inside a pool that has no idle thread and compares the bytes with those of a plain call.
 */
#include "platform/PngEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <random>

namespace {

// Gives a null image when the bytes cannot be read as a picture, so callers can check isNull() or
// compare pixels.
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
            // The first test wins: (0, 0) has x + y = 0 and is transparent, (0, 5) fails it but
            // has 3x + y = 5 and gets a random alpha, (1, 0) fails both and is opaque.
            const int alpha = (x + y) % 7 == 0 ? 0 : (x * 3 + y) % 5 == 0 ? int(random() % 256) : 255;
            // Every third row has a single colour; the others get a random red per pixel.
            const QRgb color = y % 3 == 0 ? qRgb(40, 90, 200) : qRgb(int(random() % 256), x % 256, y % 256);
            // The format stores colours multiplied by alpha, so a plain colour here would be an
            // invalid pixel that could not survive the round trip.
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
        // Holds even for the one-pixel canvas, since pixel (0, 0) is transparent in each canvas.
        EXPECT_TRUE(decoded.hasAlphaChannel());
        // Straight alpha in the file, which premultiplies back to the very same canvas.
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), canvas);
    }
}

// The IHDR's colour type: 2 for RGB, 6 for RGBA.
int colourType(const QByteArray& png) {
    // Offset 25 is 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4 of width, 4 of
    // height and 1 of bit depth. Data too short to hold it gives -1, which matches no colour type.
    return png.size() > 25 ? uchar(png[25]) : -1;
}

TEST(PngEncoderTest, OpaqueCanvasesAreWrittenWithoutAlpha) {
    QImage opaque = mixedCanvas(300, 700, 5);
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            opaque.setPixel(x, y, opaque.pixel(x, y) | 0xff000000u);
    QImage lastPixelTranslucent = opaque;
    // The last pixel of 300 x 700, just below opaque: a check for opacity that stops early or
    // samples would drop its alpha.
    lastPixelTranslucent.setPixel(299, 699, qPremultiply(qRgba(10, 20, 30, 254)));
    QImage rgb(40, 30, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    const struct {
        const char* name;
        QImage canvas;
        int colourType;
    } rows[] = {{"every pixel opaque", opaque, 2},
                {"the last pixel translucent", lastPixelTranslucent, 6},
                {"a format without alpha", rgb, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray png = encodePng(row.canvas);
        EXPECT_EQ(colourType(png), row.colourType);
        // Image comparison also looks at the format, and a file without alpha decodes to another
        // one than the canvas has, so both sides are brought to one format.
        EXPECT_EQ(decode(png).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  row.canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

// A batch encodes on the pool it frames on: every thread of it busy, this call among
// them, must still finish, alone on its thread, with the same bytes.
TEST(PngEncoderTest, FinishesOnAPoolWhoseThreadsAreAllBusy) {
    const QImage canvas = mixedCanvas(500, 2000, 9);
    const QByteArray expected = encodePng(canvas);
    QThreadPool pool;
    // One thread is held by the semaphore and the other runs the encoder, so work the encoder
    // hands to this pool finds no free thread.
    pool.setMaxThreadCount(2);
    QSemaphore release, done;
    pool.start([&] { release.acquire(); }); // holds the second thread
    QByteArray encoded;
    pool.start([&] {
        encoded = encodePng(canvas, pool);
        done.release();
    });
    // Read before the held thread is let go, so it tells whether the encoder finished without
    // help; the 20 seconds turn an endless wait into a failed check.
    const bool finished = done.tryAcquire(1, 20000);
    // Must come before waitForDone(), which would otherwise wait forever for the task that holds
    // the semaphore.
    release.release();
    pool.waitForDone();
    EXPECT_TRUE(finished);
    EXPECT_EQ(encoded, expected);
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
