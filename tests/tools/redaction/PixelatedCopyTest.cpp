#include "tools/redaction/PixelatedCopy.h"

#include <QFontDatabase>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include <random>

namespace {

// Every pixel a different-looking colour, so that a cell's average equals almost none.
QImage noise(QSize size, bool transparentHalf = false) {
    QImage image(size, QImage::Format_ARGB32);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(int(random() % 256), int(random() % 256), int(random() % 256),
                                       transparentHalf && x < size.width() / 2 ? 0 : 255));
    return image;
}

int originalPixelsLeft(const QImage& before, const QImage& after, const QRect& box) {
    int same = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (after.pixel(x, y) == before.pixel(x, y)) ++same;
    return same;
}

TEST(PixelatedCopy, BoxesLoseEveryOriginalPixelAndTheRestStays) {
    const QImage image = noise({300, 200});
    const std::vector<PixelationBox> boxes = {{QRect(10, 20, 120, 30), 30}, {QRect(100, 40, 150, 60), 12}};
    int hidden = -1;
    const QImage copy = pixelatedImage(image, boxes, &hidden);
    EXPECT_EQ(hidden, 2);
    ASSERT_EQ(copy.size(), image.size());
    for (const PixelationBox& box : boxes)
        EXPECT_LE(originalPixelsLeft(image, copy, box.rect), 2) << "cells replace the pixels";
    EXPECT_EQ(copy.pixel(5, 5), image.pixel(5, 5));
    EXPECT_EQ(copy.pixel(299, 199), image.pixel(299, 199));
    // Where boxes overlap, the later box's cells come from the capture, not from the
    // first box's cells: a 12-pixel cell differs from the 30-pixel one it lies over.
    EXPECT_NE(copy.pixel(110, 45), copy.pixel(125, 45));
}

TEST(PixelatedCopy, TransparentTextStaysHidden) {
    // Dark text on a transparent mockup background: the box may not show the glyphs
    // through their transparent surroundings.
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int face =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFont font(QFontDatabase::applicationFontFamilies(face).value(0));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 40, QStringLiteral("ann@example.org"));
    painter.end();
    const QRect box(0, 10, 200, 40);
    const QImage copy = pixelatedImage(image, {{box, 24}});
    // One colour per cell: 10 columns and 3 rows of 24-pixel cells at most, where the
    // glyphs alone had hundreds of shades of coverage.
    QSet<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            colours.insert(copy.pixel(x, y));
    EXPECT_LE(colours.size(), 30);
    EXPECT_GT(colours.size(), 1) << "the cells still show where the text was";
    const QImage halfClear = noise({100, 40}, true);
    EXPECT_LE(originalPixelsLeft(halfClear, pixelatedImage(halfClear, {{QRect(0, 0, 100, 40), 10}}),
                                 QRect(50, 0, 50, 40)),
              2);
}

TEST(PixelatedCopy, ABoxThatCannotBePixelatedIsFilledOpaqueAndBoxesOutsideDoNotCount) {
    const QImage image = noise({100, 100});
    int hidden = -1;
    // No cell size can be used: the box is filled instead of left as it was.
    const QImage copy = pixelatedImage(image, {{QRect(10, 10, 20, 20), 0}, {QRect(200, 200, 10, 10), 8}}, &hidden);
    EXPECT_EQ(hidden, 1);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            ASSERT_EQ(copy.pixel(x, y), qRgba(0, 0, 0, 255));
}

TEST(PixelatedCopy, FaceBoxes) {
    struct Row {
        const char* name;
        QRectF face; // normalised, origin bottom left
        QSize image;
        QRectF box;  // pixels, origin bottom left
    };
    const std::vector<Row> rows = {
        {"one face", {0.4, 0.4, 0.1, 0.1}, {1000, 2000}, {380, 760, 140, 280}},
        {"at the left edge the margin is not taken off", {0, 0.4, 0.1, 0.1}, {1000, 2000}, {0, 760, 140, 280}},
        {"cut at the top right", {0.92, 0.92, 0.08, 0.08}, {1000, 2000}, {904, 1808, 96, 192}},
    };
    for (const Row& row : rows) {
        const QRectF box = faceBoxFromNormalised(row.face, row.image);
        EXPECT_NEAR(box.x(), row.box.x(), 1e-9) << row.name;
        EXPECT_NEAR(box.y(), row.box.y(), 1e-9) << row.name;
        EXPECT_NEAR(box.width(), row.box.width(), 1e-9) << row.name;
        EXPECT_NEAR(box.height(), row.box.height(), 1e-9) << row.name;
    }
    // The detector's top-left box of the first row's face: 100 x 200 pixels whose bottom
    // lies 800 pixels above the image's bottom.
    const PixelationBox box = faceBox(QRect(400, 1000, 100, 200), {1000, 2000});
    EXPECT_EQ(box.rect, QRect(380, 960, 140, 280));
    EXPECT_DOUBLE_EQ(box.cellSize, 12.5) << "an eighth of the face's width";
    EXPECT_DOUBLE_EQ(faceBox(QRect(0, 0, 40, 40), {2000, 2000}).cellSize, 8) << "never under 8 pixels";
}

TEST(PixelatedCopy, NamesAndMessages) {
    EXPECT_EQ(pixelatedCopyPath("/home/a/shot.png", "-redacted"), "/home/a/shot-redacted.png");
    EXPECT_EQ(pixelatedCopyPath("/home/a/shot.jpg", "-redacted"), "/home/a/shot-redacted.png");
    EXPECT_EQ(pixelatedCopyPath("/home/a/shot-redacted.png", "-redacted"), "/home/a/shot-redacted-redacted.png");
    EXPECT_EQ(pixelatedCopyPath("/home/a/my.shot.heic", "-faces-blurred"), "/home/a/my.shot-faces-blurred.png");
    EXPECT_EQ(redactionText::redacted(1), "Redacted 1 item ✓");
    EXPECT_EQ(redactionText::redacted(2), "Redacted 2 items ✓");
    EXPECT_EQ(redactionText::blurred(1), "Blurred 1 face ✓");
    EXPECT_EQ(redactionText::blurred(2), "Blurred 2 faces ✓");
}

} // namespace
