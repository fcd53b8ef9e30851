// The saved copy made in stripes, with the spotlights' dims laid lazily, against one
// painter drawing every shape in turn over the whole picture.
#include "tools/markup/MarkupFlatten.h"

#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "tools/markup/MarkupDrawing.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every pixel differs from its neighbours; `translucentColumns` at the left are partly
// transparent, as a framed mockup's edge can be.
QImage patterned(int width, int height, int translucentColumns) {
    QImage image(width, height, translucentColumns ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7 + y * 3) % 256, (x * y) % 256, (x + 2 * y) % 256,
                                       x < translucentColumns ? 60 + x : 255));
    return translucentColumns ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

QImage paintedInTurn(const QImage& picture, const std::vector<MarkupShape>& shapes) {
    QImage painted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&painted);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    drawMarkupShapes(painter, shapes, QSizeF(picture.size()), &picture);
    return painted;
}

// The largest difference of any byte of any pixel, and where.
struct Difference {
    int most = 0;
    QPoint at;
};
Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24}) {
                const int byte = std::abs(int((a.pixel(x, y) >> shift) & 0xff) - int((b.pixel(x, y) >> shift) & 0xff));
                if (byte > d.most) d = {byte, {x, y}};
            }
    return d;
}

// Shapes and spotlights taking turns down a picture tall enough for several stripes:
// a shape drawn between two spotlights is dimmed by the later one only, text with
// marks stacked above its line box, shapes across every stripe and off the edges.
std::vector<MarkupShape> takingTurns(double width, double height) {
    std::vector<MarkupShape> shapes;
    for (int i = 0; i < 6; ++i) {
        const double y = 20 + i * (height - 120) / 6;
        shapes.push_back(SpotlightShape{{30.5 + i, y + 10.25, width / 2, 90.6}});
        shapes.push_back(ArrowShape{{10, y}, {width - 20, y + 70}, MarkupColor(i % 4)});
        shapes.push_back(TextShape{QString::fromUtf8("Look Z\u0301\u0301\u0301\u0301\u0301\u0301\u0300 %1").arg(i),
                                   {40, y + 30}, MarkupColor::yellow, MarkupFont(i % 4), MarkupTextSize(i % 4)});
        shapes.push_back(BlurShape{{width / 2 - 10.5, y + 40.3, 90, 50}});
        shapes.push_back(HighlightShape{{5.5, y + 5, 120.4, 30.2}, MarkupColor::yellow});
    }
    shapes.push_back(ArrowShape{{0, 0}, {width, height}, MarkupColor::black});
    shapes.push_back(SpotlightShape{{0.5, 0.5, width - 1, height - 1}});
    shapes.push_back(BlurShape{{-20, height - 30, 80, 60}});
    shapes.push_back(SpotlightShape{{50, 50, 60, 60}});
    return shapes;
}

TEST(FlattenMarkup, StripesMatchOnePainterDrawingEachShapeInTurn) {
    struct Row {
        const char* name;
        QImage picture;
        std::vector<MarkupShape> shapes;
    };
    const Row rows[] = {
        {"opaque, several stripes", patterned(260, 900, 0), takingTurns(260, 900)},
        {"translucent edge", patterned(260, 900, 30), takingTurns(260, 900)},
        {"shorter than one stripe", patterned(200, 90, 0),
         {SpotlightShape{{10, 10, 50, 40}}, TextShape{"Hi", {20, 20}}, SpotlightShape{{20.5, 5, 100, 60.5}}}},
        {"spotlights only", patterned(200, 600, 0),
         {SpotlightShape{{10, 10, 50, 40}}, SpotlightShape{{20.5, 5, 100, 60.5}}, SpotlightShape{{0, 0, 200, 600}}}},
        {"no shapes", patterned(64, 300, 10), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage flat = flattenMarkup(row.picture, row.shapes);
        ASSERT_EQ(flat.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(flat.size(), row.picture.size());
        // The painter's own fills round edges a little differently from ours; a shape
        // drawn out of turn is off by far more.
        const Difference d = difference(flat, paintedInTurn(row.picture, row.shapes));
        EXPECT_LE(d.most, 2) << "at " << d.at.x() << "," << d.at.y();

        // The file encoded stripe by stripe holds exactly those pixels.
        const FlattenedMarkup encoded = flattenMarkupToPng(row.picture, row.shapes, imageWorkers());
        EXPECT_EQ(encoded.image, flat);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(encoded.png, "PNG"));
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), flat);
    }
}

TEST(FlattenMarkup, SavesAtomicallyOrReportsNothingWritten) {
    QTemporaryDir dir;
    const QImage picture = patterned(120, 300, 0);
    const std::vector<MarkupShape> shapes = {SpotlightShape{{10, 10, 50, 40}}, ArrowShape{{0, 0}, {120, 300}}};
    const QString path = dir.filePath("a-edited.png");
    const QImage saved = saveFlattenedMarkup(picture, shapes, path);
    ASSERT_FALSE(saved.isNull());
    const std::optional<QImage> read = readImageFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->convertToFormat(QImage::Format_ARGB32_Premultiplied), saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a-edited.png"});

    EXPECT_TRUE(saveFlattenedMarkup(picture, shapes, dir.filePath("missing/a-edited.png")).isNull());
    EXPECT_TRUE(saveFlattenedMarkup(QImage(), shapes, dir.filePath("b-edited.png")).isNull());
    EXPECT_FALSE(QFile::exists(dir.filePath("b-edited.png")));
}

} // namespace
