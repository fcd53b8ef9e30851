#include "tools/markup/MarkupDrawing.h"

#include "style/Pixelation.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The angle between the head's sides and the shaft, in radians.
constexpr double HEAD_HALF_ANGLE = 0.42;
constexpr double PLACEHOLDER_GREY = 0.45;
constexpr double PLACEHOLDER_ALPHA = 0.75;
constexpr double PLACEHOLDER_OUTLINE_ALPHA = 0.9;
constexpr double FALLBACK_GREY = 0.55;

QColor qColor(const RGBColor& c, double alpha) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(alpha));
}

QColor grey(double white, double alpha) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

QFont stampFontFor(const TextShape& shape, double imageWidth, const QPaintDevice* device) {
    return fontOfPixelSize(stampFont(shape.font), stampFontSize(imageWidth, shape.size), device);
}

QFont placeholderFont(double imageWidth, const QPaintDevice* device) {
    return fontOfPixelSize(stampFont(MarkupFont::bold), placeholderLabelFontSize(imageWidth), device);
}

// Black at 8-bit `alpha` laid source-over one premultiplied pixel, rounded as Qt's own
// solid fills round; two components per multiplication.
inline QRgb dimmed(QRgb pixel, uint alpha) {
    const uint keep = 255 - alpha;
    uint redBlue = (pixel & 0xff00ff) * keep;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * keep;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return (redBlue | alphaGreen) + (alpha << 24);
}

// Dims a box of `image` (Qt pixel coordinates, not rounded) with black at `alpha`
// (0 to 1) as an antialiased fill would: pixels the box covers in part get the
// covered share.
void dimBox(QImage& image, const QRectF& box, double alpha) {
    const QRectF area = box.intersected(QRectF(image.rect()));
    if (area.isEmpty()) return;
    const int left = int(std::floor(area.left())), right = int(std::ceil(area.right()));
    const int top = int(std::floor(area.top())), bottom = int(std::ceil(area.bottom()));
    const auto cover = [](int pixel, double from, double to) {
        return std::min(to, pixel + 1.0) - std::max(from, double(pixel));
    };
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        const double rowAlpha = alpha * 255 * cover(y, area.top(), area.bottom());
        for (int x : {left, right - 1}) {
            line[x] = dimmed(line[x], uint(std::lround(rowAlpha * cover(x, area.left(), area.right()))));
            if (right - 1 == left) break;
        }
        const uint inner = uint(std::lround(rowAlpha));
        for (int x = left + 1; x < right - 1; ++x)
            line[x] = dimmed(line[x], inner);
    }
}

// Draws `text` with the bottom-left corner of its line box at `origin` (shape space).
void drawLineBox(MarkupSurface& surface, const QString& text, const QPointF& origin) {
    const QFontMetricsF metrics(surface.painter.font(), surface.painter.device());
    const QPointF baseline = surface.qtPoint({origin.x(), origin.y() + metrics.descent()});
    surface.painter.drawText(baseline, text);
}

} // namespace

ArrowGeometry arrowGeometry(const ArrowShape& arrow, double imageWidth) {
    ArrowGeometry g;
    g.lineWidth = std::max(3.0, imageWidth * 0.0045);
    g.tip = arrow.to;
    const double a = std::atan2(arrow.to.y() - arrow.from.y(), arrow.to.x() - arrow.from.x());
    const double length = 4 * g.lineWidth;
    g.p1 = {arrow.to.x() - length * std::cos(a - HEAD_HALF_ANGLE),
            arrow.to.y() - length * std::sin(a - HEAD_HALF_ANGLE)};
    g.p2 = {arrow.to.x() - length * std::cos(a + HEAD_HALF_ANGLE),
            arrow.to.y() - length * std::sin(a + HEAD_HALF_ANGLE)};
    return g;
}

double stampFontSize(double imageWidth, MarkupTextSize size) {
    return imageWidth * 0.03 * scale(size);
}

double blurCellSize(double rectWidth) {
    return std::max(6.0, rectWidth / 42);
}

double highlightCornerRadius(double rectHeight) {
    return std::min(10.0, rectHeight * 0.18);
}

std::vector<QRectF> spotlightBands(const QRectF& rect, const QSizeF& imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    const QRectF candidates[] = {
        {0, rect.bottom(), w, h - rect.bottom()},                   // above: y up, so bottom() is maxY
        {0, 0, w, rect.top()},                                      // below
        {0, rect.top(), rect.left(), rect.height()},                // left
        {rect.right(), rect.top(), w - rect.right(), rect.height()} // right
    };
    std::vector<QRectF> bands;
    for (const QRectF& band : candidates)
        if (band.width() > 0 && band.height() > 0) bands.push_back(band);
    return bands;
}

double placeholderOutlineWidth(double imageWidth) {
    return std::max(1.0, imageWidth * 0.002);
}

double placeholderLabelFontSize(double imageWidth) {
    return std::max(9.0, imageWidth * 0.016);
}

void draw(const ArrowShape& shape, MarkupSurface& surface) {
    QPainter& painter = surface.painter;
    const ArrowGeometry g = arrowGeometry(shape, surface.imageSize.width());
    const QColor colour = qColor(rgbColor(shape.color), 1);
    painter.setPen(QPen(colour, g.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A path, so a zero-length shaft still draws its round dot.
    QPainterPath shaft(surface.qtPoint(shape.from));
    shaft.lineTo(surface.qtPoint(shape.to));
    painter.drawPath(shaft);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF{surface.qtPoint(g.tip), surface.qtPoint(g.p1), surface.qtPoint(g.p2)});
}

void draw(const TextShape& shape, MarkupSurface& surface) {
    QPainter& painter = surface.painter;
    painter.setFont(stampFontFor(shape, surface.imageSize.width(), painter.device()));
    painter.setPen(qColor(rgbColor(shape.color), 1));
    drawLineBox(surface, shape.string, shape.point);
}

void draw(const BlurShape& shape, MarkupSurface& surface) {
    QPainter& painter = surface.painter;
    const QRectF rect = surface.qtRect(shape.rect);
    if (surface.blurSource) {
        const QImage tile = pixelatedBox(*surface.blurSource, rect, blurCellSize(shape.rect.width()));
        if (tile.isNull()) {
            painter.fillRect(rect, grey(FALLBACK_GREY, 1));
            return;
        }
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(pixelationBox(rect, surface.blurSource->size()).topLeft(), tile);
        painter.restore();
        return;
    }
    const double width = surface.imageSize.width();
    painter.fillRect(rect, grey(PLACEHOLDER_GREY, PLACEHOLDER_ALPHA));
    painter.setPen(QPen(grey(1, PLACEHOLDER_OUTLINE_ALPHA), placeholderOutlineWidth(width)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    const QString label = QStringLiteral("PIXELATE");
    painter.setFont(placeholderFont(width, painter.device()));
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QPointF centre = shape.rect.center();
    drawLineBox(surface, label,
                {centre.x() - metrics.horizontalAdvance(label) / 2,
                 centre.y() - (metrics.ascent() + metrics.descent()) / 2});
}

void draw(const HighlightShape& shape, MarkupSurface& surface) {
    QPainter& painter = surface.painter;
    const double radius = highlightCornerRadius(shape.rect.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(rgbColor(shape.color), HIGHLIGHT_ALPHA));
    painter.drawRoundedRect(surface.qtRect(shape.rect), radius, radius);
}

void draw(const SpotlightShape& shape, MarkupSurface& surface) {
    const QColor dim = grey(0, SPOTLIGHT_ALPHA);
    for (const QRectF& band : spotlightBands(shape.rect, surface.imageSize)) {
        if (surface.pixels) {
            dimBox(*surface.pixels, surface.qtRect(band), SPOTLIGHT_ALPHA);
        } else {
            surface.painter.fillRect(surface.qtRect(band), dim);
        }
    }
}

void draw(const MarkupShape& shape, MarkupSurface& surface) {
    std::visit([&](const auto& s) { draw(s, surface); }, shape);
}

QRectF bounds(const ArrowShape& shape, const QSizeF& imageSize) {
    const ArrowGeometry g = arrowGeometry(shape, imageSize.width());
    const double left = std::min({shape.from.x(), g.tip.x(), g.p1.x(), g.p2.x()});
    const double right = std::max({shape.from.x(), g.tip.x(), g.p1.x(), g.p2.x()});
    const double bottom = std::min({shape.from.y(), g.tip.y(), g.p1.y(), g.p2.y()});
    const double top = std::max({shape.from.y(), g.tip.y(), g.p1.y(), g.p2.y()});
    const double cap = g.lineWidth / 2;
    return QRectF(left - cap, bottom - cap, right - left + 2 * cap, top - bottom + 2 * cap);
}

QRectF bounds(const TextShape& shape, const QSizeF& imageSize) {
    // Any device will do, as long as size and measure use the same one.
    const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFont font = fontOfPixelSize(stampFont(shape.font), stampFontSize(imageSize.width(), shape.size), &probe);
    const QFontMetricsF metrics(font, &probe);
    return {shape.point.x(), shape.point.y(), metrics.horizontalAdvance(shape.string),
            metrics.ascent() + metrics.descent()};
}

QRectF bounds(const BlurShape& shape, const QSizeF&) {
    return shape.rect;
}

QRectF bounds(const HighlightShape& shape, const QSizeF&) {
    return shape.rect;
}

QRectF bounds(const SpotlightShape&, const QSizeF& imageSize) {
    return {QPointF(0, 0), imageSize};
}

QRectF bounds(const MarkupShape& shape, const QSizeF& imageSize) {
    return std::visit([&](const auto& s) { return bounds(s, imageSize); }, shape);
}

void drawMarkupShapes(QPainter& painter, const std::vector<MarkupShape>& shapes, const QSizeF& imageSize,
                      const QImage* blurSource, QImage* pixels) {
    MarkupSurface surface{painter, imageSize, blurSource, pixels};
    for (const MarkupShape& shape : shapes)
        draw(shape, surface);
}
