#include "tools/markup/MarkupSave.h"

#include "platform/ImageFile.h"
#include "tools/markup/MarkupDrawing.h"
#include "tools/markup/MarkupFlatten.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(EditedPath, DropsOnlyTheLastExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"/shots/Shot.jpeg", "/shots/Shot-edited.png"},
        {"/shots/Shot-edited.png", "/shots/Shot-edited-edited.png"},
        {"/shots/a.b.png", "/shots/a.b-edited.png"},
        {"/shots/plain", "/shots/plain-edited.png"},
        {"/shots/photo.HEIC", "/shots/photo-edited.png"},
        {"/shots/.hidden", "/shots/.hidden-edited.png"},
    };
    for (const auto& [picture, edited] : rows)
        EXPECT_EQ(editedPath(picture), edited) << picture;
    EXPECT_EQ(editedSavedMessage(true), "Edited copy saved & copied ✓");
    EXPECT_EQ(editedSavedMessage(false), "Edited copy saved ✓");
    EXPECT_EQ(saveFailedText("/ro/a-edited.png"), "The flattened PNG could not be written to /ro/a-edited.png.");
}

// Fine vertical stripes of two colours: a pixelated cell is neither colour.
QImage stripes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x % 2 ? qRgb(250, 250, 250) : qRgb(20, 60, 200));
    return image;
}

TEST(FlattenMarkup, TheSavedFileHoldsTheMarkup) {
    QTemporaryDir dir;
    const QImage picture = stripes(300, 200);
    // Shape space is y up: the spotlight box (20, 20)-(120, 80) is Qt rows 120 to 179.
    const std::vector<MarkupShape> shapes = {
        SpotlightShape{{20, 20, 100, 60}},
        ArrowShape{{160, 150}, {290, 150}, MarkupColor::red},
        BlurShape{{150.5, 120.25, 120, 60}},
        TextShape{"T", {200, 20}, MarkupColor::yellow, MarkupFont::bold, MarkupTextSize::huge},
    };
    const QImage flat = flattenMarkup(picture, shapes);
    ASSERT_EQ(flat.size(), picture.size());
    const QString path = dir.filePath("flat.png");
    ASSERT_EQ(writePngFile(flat, path), PngWriteResult::written);
    const std::optional<QImage> saved = readImageFile(path);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), QSize(300, 200));

    // The blur box (Qt rows 19.75 to 79.75) holds no original pixel, and none of the
    // arrow it was drawn over: it is pixelated from the picture as opened.
    for (int y = 20; y < 80; ++y) {
        for (int x = 150; x < 270; ++x) {
            const QRgb pixel = saved->pixel(x, y);
            ASSERT_NE(pixel, qRgb(250, 250, 250)) << x << "," << y;
            ASSERT_NE(pixel, qRgb(20, 60, 200)) << x << "," << y;
            ASSERT_LT(std::abs(qRed(pixel) - qGreen(pixel)), 60) << "arrow red at " << x << "," << y;
        }
    }
    // Past the box the arrow shows.
    EXPECT_EQ(saved->pixel(280, 50), qRgb(235, 51, 41));

    // The spotlight dims outside its box only.
    EXPECT_EQ(saved->pixel(60, 150), picture.pixel(60, 150));
    EXPECT_EQ(saved->pixel(61, 150), picture.pixel(61, 150));
    const QRgb dimmed = saved->pixel(60, 100);
    EXPECT_NEAR(qBlue(dimmed), 200 * 0.45, 2);

    // The stamp stands on (200, 20), y up: Qt row 180, text above and to the right.
    int inkLeft = 300, inkBottom = -1, inkTop = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const QRgb p = saved->pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) > 120 && qBlue(p) < 80) {
                inkLeft = std::min(inkLeft, x);
                inkBottom = std::max(inkBottom, y);
                inkTop = std::min(inkTop, y);
            }
        }
    ASSERT_GE(inkBottom, 0) << "no yellow text in the file";
    EXPECT_GE(inkLeft, 200);
    EXPECT_LT(inkLeft, 206);
    EXPECT_LE(inkBottom, 180);
    EXPECT_GT(inkBottom, 170);
    EXPECT_LT(inkTop, inkBottom - 8) << "the stamp is too flat to be the right way up";
}

} // namespace

namespace {

// The saved copy dims spotlights itself; it must look as the canvas's painter draws them,
// fractional edges included.
TEST(FlattenMarkup, SpotlightsDimAsThePainterDoes) {
    // Partly translucent at the left, as a framed mockup's edge can be.
    QImage picture(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            picture.setPixel(x, y, qRgba(x * 2, y * 3, 200, x < 10 ? 128 : 255));
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<MarkupShape> shapes = {SpotlightShape{{20.3, 10.5, 50.25, 30.7}},
                                             SpotlightShape{{0, 0, 60.5, 80}}};
    const QImage flat = flattenMarkup(picture, shapes);
    QImage painted = picture;
    {
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        drawMarkupShapes(painter, shapes, QSizeF(picture.size()), &picture);
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            for (int shift : {0, 8, 16, 24})
                ASSERT_NEAR(int((flat.pixel(x, y) >> shift) & 0xff), int((painted.pixel(x, y) >> shift) & 0xff), 2)
                    << x << "," << y << " shift " << shift;
}

} // namespace
