/*
 * Checks the helpers around the renderer: choosing backdrop colours, loading an image at its pixel
 * size, drawing on a bottom-left canvas, writing a PNG and rendering the phone alone. Files are
 * made in a temporary directory that goes with its test. Failure takes two forms:
 * pixelSizedImage() and canvasImage() return an empty result, while writePNGImage() and
 * phoneOnlyRender() throw.
 */
#include "style/CompositeHelpers.h"

#include "style/CaptureError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Even a style without a backdrop yields a usable pair of colours, and a single colour is returned
// as both top and bottom.
TEST(CurrentBackdropColors, NeverTransparent) {
    struct Row {
        const char* name;
        Backdrop backdrop;
        RGBColor top;
        RGBColor bottom;
    };
    const RGBColor custom{0.1, 0.2, 0.3, 1};
    const Row rows[] = {
        {"none gives the slate pair", Backdrop::none, styleRGB(44, 48, 60), styleRGB(22, 24, 32)},
        {"custom on both ends", Backdrop::custom, custom, custom},
        {"solid red", Backdrop::solidRed, styleRGB(215, 60, 55), styleRGB(215, 60, 55)},
        {"a gradient's own pair", Backdrop::ocean, topColor(Backdrop::ocean), bottomColor(Backdrop::ocean)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StyleConfig style;
        style.backdrop = row.backdrop;
        style.customBackdropColor = custom;
        // Rounded corners and a fixed canvas are switched on to show that neither has a say in the
        // colours.
        style.roundedBackdrop = true;
        style.canvas = CanvasSize::story;
        const BackdropColors colors = currentBackdropColors(style);
        EXPECT_EQ(colors.top, row.top);
        EXPECT_EQ(colors.bottom, row.bottom);
    }
}

TEST(PixelSizedImage, SizeIsThePixelSizeWhateverTheResolution) {
    QTemporaryDir dir;
    QImage retina(2880, 1800, QImage::Format_RGB32);
    retina.fill(Qt::darkGreen);
    // 5669 dots per metre times 0.0254 is 143.99 dots per inch.
    retina.setDotsPerMeterX(5669); // 144 dpi
    retina.setDotsPerMeterY(5669);
    retina.setDevicePixelRatio(2.0);
    ASSERT_TRUE(retina.save(dir.filePath("retina.png")));

    const auto image = pixelSizedImage(dir.filePath("retina.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2880);
    EXPECT_EQ(image->height, 1800);
    // At a device pixel ratio of 2 this would be 1440 x 900. Equality with the pixel size means
    // the loaded image has ratio 1, so later drawing works in pixels.
    EXPECT_EQ(image->image.deviceIndependentSize(), QSizeF(2880, 1800));

    // The name ends in .png but the content does not decode, so the extension must not decide. A
    // missing file gives the same empty result.
    QFile text(dir.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    EXPECT_FALSE(pixelSizedImage(dir.filePath("text.png")));
    EXPECT_FALSE(pixelSizedImage(dir.filePath("missing.png")));
}

TEST(CanvasImage, DrawsInBottomLeftCoordinatesOnATransparentCanvas) {
    QRectF received;
    const auto blank = canvasImage(40, 30, [&](Canvas&, const QRectF& bounds) { received = bounds; });
    ASSERT_TRUE(blank);
    EXPECT_EQ(received, QRectF(0, 0, 40, 30));
    EXPECT_EQ(blank->size(), QSize(40, 30));
    EXPECT_EQ(blank->format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qAlpha(blank->pixel(x, y)), 0) << x << "," << y;

    // A square at the canvas origin lands in the image's bottom-left corner.
    const auto drawn = canvasImage(40, 30, [](Canvas& canvas, const QRectF&) {
        // qtRect() turns the rectangle over into Qt's top-left system: y from 0 to 10 on a canvas
        // 30 high covers image rows 20 to 29. That is why (9, 20) is red and (0, 19), one row
        // above, is clear.
        canvas.painter.fillRect(canvas.qtRect(QRectF(0, 0, 10, 10)), Qt::red);
    });
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pixel(0, 29), qRgb(255, 0, 0));
    EXPECT_EQ(drawn->pixel(9, 20), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(drawn->pixel(0, 19)), 0);
    EXPECT_EQ(qAlpha(drawn->pixel(0, 0)), 0);

    // A side of zero or less is refused before the drawing function runs.
    bool called = false;
    EXPECT_FALSE(canvasImage(0, 30, [&](Canvas&, const QRectF&) { called = true; }));
    EXPECT_FALSE(canvasImage(40, -1, [&](Canvas&, const QRectF&) { called = true; }));
    EXPECT_FALSE(called);
}

// The target already holds other bytes, so the write has to replace a file. A null image and an
// unwritable path then fail with different exception types.
TEST(WritePNGImage, WritesReplacesAndReportsEachFailureItsOwnWay) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.png");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();

    QImage image(8, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 200, 30, 255));
    writePNGImage(image, path);
    const QImage back(path);
    EXPECT_EQ(back.size(), QSize(8, 6));
    EXPECT_EQ(back.pixel(3, 3), qRgb(10, 200, 30));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.png"}) << "no temporary file left";

    try {
        writePNGImage(QImage(), dir.filePath("null.png"));
        ADD_FAILURE() << "a null image was written";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::cannotCreateImage);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("null.png")));

    try {
        writePNGImage(image, dir.filePath("missing/out.png"));
        ADD_FAILURE() << "wrote into a folder that does not exist";
    } catch (const CaptureError&) {
        // This handler stands first, so it would also catch a file error that was derived from
        // CaptureError.
        ADD_FAILURE() << "a file error must not become a CaptureError";
    } catch (const FileWriteError& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST(PhoneOnlyRender, ThePhoneAloneOnATransparentCanvas) {
    QTemporaryDir dir;
    QImage source(1302, 2000, QImage::Format_RGB32);
    source.fill(QColor(240, 240, 240));
    ASSERT_TRUE(source.save(dir.filePath("source.png")));

    StyleConfig style;
    style.finish = FrameFinish::black;
    style.backdrop = Backdrop::sunset;
    // A story canvas and a sunset backdrop are asked for on purpose: the result must ignore both,
    // and the caller's style must keep them.
    style.canvas = CanvasSize::story;
    const StyleConfig before = style;
    const QImage image = phoneOnlyRender(dir.filePath("source.png"), style);

    ASSERT_FALSE(image.isNull());
    // The size of the auto canvas for this source: 1302 + 2 * (44 + 100) = 1590 and 2000 + 288 =
    // 2288, from bezel and padding.
    EXPECT_EQ(image.size(), QSize(1590, 2288));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1589, 2287)), 0);
    EXPECT_EQ(qAlpha(image.pixel(795, 1144)), 255);
    EXPECT_EQ(style.backdrop, before.backdrop);
    EXPECT_EQ(style.canvas, before.canvas);

    EXPECT_THROW(phoneOnlyRender(dir.filePath("missing.png"), style), CaptureError);
}

} // namespace
