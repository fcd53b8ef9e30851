// The saved copy made in stripes, with the spotlights' dims laid lazily, against one
// painter drawing every shape in turn over the whole picture.
#include "tools/markup/MarkupFlatten.h"

#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "style/Pixelation.h"
#include "tools/markup/MarkupDrawing.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// The share of pixel `pixel` (one axis) that lies within [start, end].
double share(int pixel, double start, double end) {
    return std::clamp(std::min(end, pixel + 1.0) - std::max(start, double(pixel)), 0.0, 1.0);
}

// Dims the pixels of `area` (Qt pixels) as a spotlight on `box` (Qt coordinates) does:
// black at the spotlight's alpha times the share of each pixel outside the box.
void spotlightOver(QImage& image, const QRectF& box, const QRect& area) {
    QPainter painter(&image);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double inside = share(x, box.left(), box.right()) * share(y, box.top(), box.bottom());
            const int alpha = int(std::lround(SPOTLIGHT_ALPHA * 255 * (1 - inside)));
            if (alpha > 0) painter.fillRect(QRect(x, y, 1, 1), QColor(0, 0, 0, alpha));
        }
}

// Each shape in turn over the picture, pixel by pixel where it matters: a spotlight dims
// everything outside its box as one region; a blur box is the picture pixelated, dimmed
// by the spotlights before it as the picture around it was; the other marks are drawn
// by a painter.
QImage drawnInTurn(const QImage& picture, const std::vector<MarkupShape>& shapes) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSizeF size(picture.size());
    const auto qtRect = [&](const QRectF& r) {
        return QRectF(r.x(), size.height() - r.y() - r.height(), r.width(), r.height());
    };
    std::vector<QRectF> spotlights;
    for (const MarkupShape& shape : shapes) {
        if (const auto* spotlight = std::get_if<SpotlightShape>(&shape)) {
            spotlights.push_back(qtRect(spotlight->rect));
            spotlightOver(image, spotlights.back(), image.rect());
        } else if (const auto* blur = std::get_if<BlurShape>(&shape)) {
            const QRectF rect = qtRect(blur->rect);
            const QRect box = pixelationBox(rect, picture.size());
            const QImage cells = pixelatedBox(picture, rect, blurCellSize(blur->rect.width()));
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x)
                    image.setPixel(box.left() + x, box.top() + y, cells.pixel(x, y));
            for (const QRectF& earlier : spotlights)
                spotlightOver(image, earlier, box);
        } else {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            drawMarkupShapes(painter, {shape}, size, &picture);
        }
    }
    return image;
}

// Done's copy is the shapes drawn in turn, to the pixel: spotlight boxes with fractional
// edges leave no seam where their bands meet, and a blur box drawn after a spotlight is
// as dim as what lies around it.
TEST(FlattenMarkup, IsEachShapeDrawnInTurnToThePixel) {
    const QRectF box(40.25, 110.5, 100.5, 60.75);
    struct Row {
        const char* name;
        std::vector<MarkupShape> shapes;
    };
    const Row rows[] = {
        {"a spotlight with fractional edges", {SpotlightShape{box}}},
        {"a blur after a spotlight, across its box's edge",
         {SpotlightShape{box}, BlurShape{{100.5, 150.25, 90, 80}}}},
        {"a blur before a spotlight", {BlurShape{{100.5, 150.25, 90, 80}}, SpotlightShape{box}}},
        {"marks between spotlights, a blur hiding an arrow",
         {ArrowShape{{10, 20}, {200, 260}, MarkupColor::red}, SpotlightShape{box},
          HighlightShape{{30.5, 40.25, 120, 30.5}, MarkupColor::yellow},
          TextShape{"Look", {20, 200}, MarkupColor::white, MarkupFont::bold, MarkupTextSize::large},
          SpotlightShape{{60.5, 20.75, 50.5, 230.25}}, BlurShape{{90.75, 100.5, 70, 90}},
          SpotlightShape{{-30, 250.5, 100, 100}}}},
        {"spotlights covering all, nothing, or off the picture",
         {SpotlightShape{{0, 0, 240, 300}}, SpotlightShape{{120, 150, 0, 40}},
          SpotlightShape{{300, 10, 20, 20}}, BlurShape{{10.5, 10.5, 220, 280}},
          SpotlightShape{{0.5, -10, 239, 400}}}},
    };
    for (const bool translucent : {false, true}) {
        const QImage picture = patterned(240, 300, translucent ? 30 : 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (translucent ? ", translucent edge" : ""));
            const QImage flat = flattenMarkup(picture, row.shapes);
            const Difference d = difference(flat, drawnInTurn(picture, row.shapes));
            EXPECT_EQ(d.most, 0) << "at " << d.at.x() << "," << d.at.y();
        }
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
