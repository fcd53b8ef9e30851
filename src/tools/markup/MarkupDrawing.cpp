/*
 * Paints markup shapes over a picture and works out which pixels they can touch. Shapes are kept
 * with y up, and the surface converts them to Qt's y-down coordinates for the painter.
 * drawMarkupShapes takes the shapes in order with one shared surface, which records spotlights so
 * that a later blur box can apply their dimming again. SpotlightDims does the spotlight dimming on
 * raw pixel rows instead: its constructor prepares boxes and lookup tables, and apply runs one
 * list of column segments per group of equal rows.
 */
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
// The opaque fill of a blur box for which no pixelated tile could be made, so the content below
// stays hidden.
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
    // Each product has 16 bits of room, so two components share one word. Adding the product's own
    // high byte and 128 before the shift divides by 255 with rounding: component 200 at alpha 128
    // gives 200 * 127 = 25400, then 25400 + 99 + 128 = 25627, and 25627 >> 8 = 100.
    const uint keep = 255 - alpha;
    uint redBlue = (pixel & 0xff00ff) * keep;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    // Alpha and green are shifted down first to get the same room. Their results are wanted in the
    // high bytes, so the mask replaces the last shift.
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * keep;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    // Black adds nothing to the colours, only its alpha. The sum cannot overflow: an opaque pixel
    // keeps 255 - alpha and gets alpha back.
    return (redBlue | alphaGreen) + (alpha << 24);
}

// The whole pixels `rect` touches once grown by `margin` on every side, clamped to
// an image of `size`.
QRect outwardPixels(const QRectF& rect, double margin, const QSizeF& size) {
    // A rectangle from 10.4 to 20.2 with margin 2 spans 8.4 to 22.2 and so takes pixels 8 to 22.
    const int left = std::max(0, int(std::floor(rect.left() - margin)));
    const int top = std::max(0, int(std::floor(rect.top() - margin)));
    const int right = std::min(int(std::ceil(size.width())), int(std::ceil(rect.right() + margin)));
    const int bottom = std::min(int(std::ceil(size.height())), int(std::ceil(rect.bottom() + margin)));
    // A rectangle wholly off the image gives a null QRect.
    if (right <= left || bottom <= top) return {};
    // QRect's second corner is inclusive, while right and bottom here are one past the end.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Antialiasing reaches at most one pixel past a shape's exact outline; one more spares
// rounding.
constexpr double EDGE_MARGIN = 2;

// Draws `text` with the bottom-left corner of its line box at `origin` (shape space).
void drawLineBox(MarkupSurface& surface, const QString& text, const QPointF& origin) {
    // Measures with the font already set on the painter, so callers must set it first. With y up,
    // the baseline lies one descent above the origin.
    const QFontMetricsF metrics(surface.painter.font(), surface.painter.device());
    const QPointF baseline = surface.qtPoint({origin.x(), origin.y() + metrics.descent()});
    surface.painter.drawText(baseline, text);
}

} // namespace

ArrowGeometry arrowGeometry(const ArrowShape& arrow, double imageWidth) {
    ArrowGeometry g;
    // Grows with the picture but stays at least 3: a width of 2000 gives 9, and widths up to about
    // 666 give 3.
    g.lineWidth = std::max(3.0, imageWidth * 0.0045);
    g.tip = arrow.to;
    // For an arrow of no length this angle is 0, so its head points right.
    const double a = std::atan2(arrow.to.y() - arrow.from.y(), arrow.to.x() - arrow.from.x());
    const double length = 4 * g.lineWidth;
    // The head's corners lie `length` back from the tip, one on each side of the shaft. A tip at
    // (100, 50) pointing right with line width 9 has length 36 and corners near (67.1, 64.7) and
    // (67.1, 35.3).
    g.p1 = {arrow.to.x() - length * std::cos(a - HEAD_HALF_ANGLE),
            arrow.to.y() - length * std::sin(a - HEAD_HALF_ANGLE)};
    g.p2 = {arrow.to.x() - length * std::cos(a + HEAD_HALF_ANGLE),
            arrow.to.y() - length * std::sin(a + HEAD_HALF_ANGLE)};
    return g;
}

double stampFontSize(double imageWidth, MarkupTextSize size) {
    // A picture 1000 wide gives 30 pixels times the factor for the chosen size; there is no lower
    // limit.
    return imageWidth * 0.03 * scale(size);
}

double blurCellSize(double rectWidth) {
    // A box 420 wide gets cells of 10; up to 252 wide the minimum of 6 holds.
    return std::max(6.0, rectWidth / 42);
}

double highlightCornerRadius(double rectHeight) {
    // A height of 50 gives 9; from about 56 on the radius stays at 10.
    return std::min(10.0, rectHeight * 0.18);
}

// The side bands are only as high as the box, so no two bands overlap. For a 100 by 80 image and a
// 30 by 40 box at (20, 10), the bands cover 3000 + 1000 + 800 + 2000 = 6800, which is 8000 less
// the box's 1200. A box flush with an edge has no band there.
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
    // Exceeds 1 only in pictures wider than 500.
    return std::max(1.0, imageWidth * 0.002);
}

double placeholderLabelFontSize(double imageWidth) {
    return std::max(9.0, imageWidth * 0.016);
}

namespace {

// The picture outside the box, which its bands make up, filled as one region: bands
// filled one by one would dim a row or column that two of them share in part twice by
// halves, lighter than the rest.
void fillSpotlight(const QRectF& box, MarkupSurface& surface) {
    const QRectF image(QPointF(0, 0), surface.imageSize);
    QPainterPath outside;
    // With this rule the area inside both rectangles counts as outside the path and stays
    // undimmed.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(image);
    // Clipped because a part of the box beyond the picture would lie in one rectangle only and be
    // filled. A box wholly outside makes no hole, so the whole picture is dimmed.
    const QRectF hole = surface.qtRect(box).intersected(image);
    if (!hole.isEmpty()) outside.addRect(hole);
    surface.painter.fillPath(outside, grey(0, SPOTLIGHT_ALPHA));
}

} // namespace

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
    // Without a pen the head keeps the exact size from arrowGeometry. The colour is opaque, so its
    // overlap with the shaft does not show.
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
    // With a source picture the box is really pixelated; without one a labelled placeholder is
    // drawn.
    if (surface.blurSource) {
        // The cell size follows the width of the whole box, even where part of it lies off the
        // picture.
        const QImage tile = pixelatedBox(*surface.blurSource, rect, blurCellSize(shape.rect.width()));
        if (tile.isNull()) {
            painter.fillRect(rect, grey(FALLBACK_GREY, 1));
            return;
        }
        const QRect box = pixelationBox(rect, surface.blurSource->size());
        // The matching restore drops the clip and the composition mode, which would otherwise
        // affect the shapes that follow.
        painter.save();
        // The tile replaces what is there, transparency included, instead of blending with it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(box.topLeft(), tile);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The tile has also replaced the dimming of earlier spotlights, so they are filled again.
        // The clip keeps that to this box; without it the rest of the picture would be dimmed
        // twice.
        painter.setClipRect(box);
        for (const QRectF& spotlight : surface.spotlightsDrawn)
            fillSpotlight(spotlight, surface);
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
    // drawLineBox wants the bottom-left corner, so half the label's width and half its line height
    // are taken from the centre.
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
    fillSpotlight(shape.rect, surface);
    // Noted for blur boxes drawn after this one; those drawn before are already dimmed by the
    // fill.
    surface.spotlightsDrawn.push_back(shape.rect);
}

void draw(const MarkupShape& shape, MarkupSurface& surface) {
    // Each type in the variant needs its own overload. One without would convert back to
    // MarkupShape and call this function again without end.
    std::visit([&](const auto& s) { draw(s, surface); }, shape);
}

QRectF bounds(const ArrowShape& shape, const QSizeF& imageSize) {
    const ArrowGeometry g = arrowGeometry(shape, imageSize.width());
    const double left = std::min({shape.from.x(), g.tip.x(), g.p1.x(), g.p2.x()});
    const double right = std::max({shape.from.x(), g.tip.x(), g.p1.x(), g.p2.x()});
    const double bottom = std::min({shape.from.y(), g.tip.y(), g.p1.y(), g.p2.y()});
    const double top = std::max({shape.from.y(), g.tip.y(), g.p1.y(), g.p2.y()});
    // The round cap and joins reach half a line width past the points. In a picture 2000 wide, an
    // arrow from (0, 50) to (100, 50) spans x from -4.5 to 104.5 and y from about 30.8 to 69.2.
    const double cap = g.lineWidth / 2;
    return QRectF(left - cap, bottom - cap, right - left + 2 * cap, top - bottom + 2 * cap);
}

// Gives the line box, from its bottom-left corner at the stamp's point. Glyphs may reach past it,
// which is why paintedPixels also measures the outlines.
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

// A spotlight changes the picture outside its box, so its bounds are the whole image.
QRectF bounds(const SpotlightShape&, const QSizeF& imageSize) {
    return {QPointF(0, 0), imageSize};
}

// As with draw, a type without its own overload would call this function endlessly.
QRectF bounds(const MarkupShape& shape, const QSizeF& imageSize) {
    return std::visit([&](const auto& s) { return bounds(s, imageSize); }, shape);
}

// The result is in Qt's y-down pixels, while bounds works with y up; the lambda converts between
// them.
QRect paintedPixels(const MarkupShape& shape, const QSizeF& imageSize, const QPaintDevice* device) {
    const QRectF image(QPointF(0, 0), imageSize);
    const auto qtRect = [&](const QRectF& r) {
        return QRectF(r.x(), imageSize.height() - r.y() - r.height(), r.width(), r.height());
    };
    if (const auto* text = std::get_if<TextShape>(&shape)) {
        // Measured with a font engine of its own: measuring with the drawing font's engine
        // first can change how its glyphs are later rendered. Unhinted outlines lie within
        // the margin of the hinted ones.
        QFont font = stampFontFor(*text, imageSize.width(), device);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(font, device);
        // Drawn as drawLineBox draws it: the baseline one descent above the line box's bottom.
        const QPointF baseline(text->point.x(), imageSize.height() - text->point.y() - metrics.descent());
        // The outlines as shaped, marks stacked above or below their letters included:
        // the metrics' own bounding box leaves such marks out.
        QPainterPath outline;
        outline.addText(baseline, font, text->string);
        const QRectF ink = outline.boundingRect();
        const QRectF lineBox(text->point.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text->string),
                             metrics.ascent() + metrics.descent());
        // Both are needed: ink can overhang the line box, and the line box can exceed the ink.
        return outwardPixels(ink.united(lineBox), EDGE_MARGIN, imageSize);
    }
    // The placeholder's outline is centred on the box edge, so the margin includes its width: 4 +
    // 2 pixels in a picture 2000 wide.
    if (const auto* blur = std::get_if<BlurShape>(&shape))
        return outwardPixels(qtRect(blur->rect), placeholderOutlineWidth(imageSize.width()) + EDGE_MARGIN, imageSize);
    if (std::holds_alternative<SpotlightShape>(shape)) return outwardPixels(image, 0, imageSize);
    return outwardPixels(qtRect(bounds(shape, imageSize)), EDGE_MARGIN, imageSize);
}

void drawMarkupShapes(QPainter& painter, const std::vector<MarkupShape>& shapes, const QSizeF& imageSize,
                      const QImage* blurSource) {
    // The list of drawn spotlights starts empty on each call, so blur boxes take account only of
    // spotlights passed in the same call.
    MarkupSurface surface{painter, imageSize, blurSource, {}};
    for (const MarkupShape& shape : shapes)
        draw(shape, surface);
}

// Boxes are turned to y down and clipped to the image once, so the row code needs no further
// conversion.
SpotlightDims::SpotlightDims(const std::vector<SpotlightShape>& spotlights, const QSizeF& imageSize)
    : width_(int(std::ceil(imageSize.width()))) {
    const QRectF image(QPointF(0, 0), imageSize);
    for (const SpotlightShape& spotlight : spotlights) {
        const QRectF& r = spotlight.rect;
        const QRectF box =
            QRectF(r.x(), imageSize.height() - r.y() - r.height(), r.width(), r.height()).intersected(image);
        if (box.isEmpty()) {
            // The entry keeps the indexes in step with the spotlights. Its empty row range puts
            // each row outside the box, so the whole picture is dimmed.
            boxes_.push_back({0, 0, 0, 0, 0, 0, 0, 0});
            continue;
        }
        // Keeps the exact edges and the whole pixels they touch, ends exclusive: 10.25 to 20.5
        // touches columns 10 to 20, so the end is 21.
        boxes_.push_back({box.left(), box.top(), box.right(), box.bottom(), int(std::floor(box.left())),
                          int(std::ceil(box.right())), int(std::floor(box.top())),
                          int(std::ceil(box.bottom()))});
    }
    // A byte dimmed k times over, for every k a run of them can reach.
    const uint full = uint(std::lround(SPOTLIGHT_ALPHA * 255));
    // One table more than there are boxes, because index 0 stands for no dimming.
    colourSteps_.resize(boxes_.size() + 1);
    alphaSteps_.resize(boxes_.size() + 1);
    for (uint v = 0; v < 256; ++v) {
        colourSteps_[0][v] = uchar(v);
        alphaSteps_[0][v] = uchar(v);
    }
    // Each table starts from the rounded bytes of the one before, so a lookup equals k separate
    // dimmings; a single multiplication could round differently.
    for (size_t k = 1; k <= boxes_.size(); ++k)
        for (uint v = 0; v < 256; ++v) {
            // The four bytes are dimmed apart: a colour byte in blue, an alpha byte in alpha.
            const QRgb once = dimmed((uint(alphaSteps_[k - 1][v]) << 24) | colourSteps_[k - 1][v], full);
            colourSteps_[k][v] = uchar(qBlue(once));
            alphaSteps_[k][v] = uchar(qAlpha(once));
        }
}

// Lists how one row is dimmed by spotlights `from` up to but not including `to`. The segments run
// left to right without overlap, and columns that no spotlight dims are left out.
std::vector<SpotlightDims::Segment> SpotlightDims::rowProgram(int row, int from, int to) const {
    // The part of a pixel between two edges. With edges 10.25 and 20.5, pixel 10 has 0.75 and
    // pixel 20 has 0.5. Callers pass only pixels that the box touches.
    const auto cover = [](int pixel, double start, double end) {
        return std::min(end, pixel + 1.0) - std::max(start, double(pixel));
    };
    const uint full = uint(std::lround(SPOTLIGHT_ALPHA * 255));
    // Each spotlight dims the row outside its box in full, and the pixels its box touches
    // by the share of them outside it, in the order the spotlights came.
    struct Run {
        int left, right;
        uchar alpha;
    };
    std::vector<Run> runs;
    // Drops empty runs and those of alpha 0, such as the inside of a box on a fully covered row.
    const auto add = [&](int left, int right, uchar alpha) {
        if (left < right && alpha > 0) runs.push_back({left, right, alpha});
    };
    for (int j = from; j < to; ++j) {
        const Box& box = boxes_[size_t(j)];
        if (row < box.firstRow || row >= box.endRow) {
            add(0, width_, uchar(full));
            continue;
        }
        const double rowShare = cover(row, box.top, box.bottom);
        const auto alpha = [&](double columnShare) {
            // The two shares multiply to the covered area: 0.75 of the width and 0.5 of the height
            // cover 0.375, so the pixel gets 0.625 of the full dimming.
            return uchar(std::lround(SPOTLIGHT_ALPHA * 255 * (1 - columnShare * rowShare)));
        };
        add(0, box.firstColumn, uchar(full));
        add(box.firstColumn, box.firstColumn + 1, alpha(cover(box.firstColumn, box.left, box.right)));
        // A box within one column has both edges in the pixel already added; adding it again would
        // dim it twice.
        if (box.endColumn - 1 > box.firstColumn) {
            add(box.firstColumn + 1, box.endColumn - 1, alpha(1));
            add(box.endColumn - 1, box.endColumn, alpha(cover(box.endColumn - 1, box.left, box.right)));
        }
        add(box.endColumn, width_, uchar(full));
    }
    std::vector<int> edges;
    edges.reserve(runs.size() * 2);
    for (const Run& run : runs) {
        edges.push_back(run.left);
        edges.push_back(run.right);
    }
    // Runs 0 to 10 and 5 to 20 give the edges 0, 5, 10 and 20: the first piece has one dimming,
    // the second both, the third one.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Every run starts and ends on an edge, so between two edges each covers all or nothing.
    std::vector<Segment> program;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        Segment segment{edges[e], edges[e + 1], 0, {}};
        bool partial = false;
        for (const Run& run : runs) {
            if (run.left > segment.left || run.right < segment.right) continue;
            // Kept in spotlight order, because each dimming rounds and another order could give
            // another byte.
            segment.alphas.push_back(run.alpha);
            partial = partial || run.alpha != full;
        }
        if (segment.alphas.empty()) continue;
        // When all dimmings are full, their count is enough to pick a table. An empty `alphas` is
        // how apply recognises such a segment.
        if (!partial) {
            segment.fullDims = int(segment.alphas.size());
            segment.alphas.clear();
        }
        // Neighbours dimmed alike run as one.
        if (!program.empty() && program.back().right == segment.left &&
            program.back().fullDims == segment.fullDims && program.back().alphas == segment.alphas) {
            program.back().right = segment.right;
            continue;
        }
        program.push_back(std::move(segment));
    }
    return program;
}

// Works in place on premultiplied 32-bit pixels. `bits` is the start of row 0, and all ranges
// exclude their end. Columns are clamped here but rows are not, so the caller must keep `top` and
// `bottom` within the buffer.
void SpotlightDims::apply(uchar* bits, qsizetype bytesPerLine, int from, int to, int top, int bottom,
                          int left, int right) const {
    left = std::max(left, 0);
    right = std::min(right, width_);
    if (from >= to || top >= bottom || left >= right) return;
    // Rows between two of these edges are dimmed alike: one program serves them all.
    std::vector<int> rowEdges{top, bottom};
    for (int j = from; j < to; ++j) {
        const Box& box = boxes_[size_t(j)];
        // A box off the picture dims all rows alike and adds no edge.
        if (box.firstRow == box.endRow) continue;
        // The first and last rows may be partly covered, so each stands alone. A box from 10.5 to
        // 20.25 gives the edges 10, 11, 20 and 21: row 10, rows 11 to 19 and row 20.
        for (int edge : {box.firstRow, box.firstRow + 1, box.endRow - 1, box.endRow})
            if (edge > top && edge < bottom) rowEdges.push_back(edge);
    }
    std::sort(rowEdges.begin(), rowEdges.end());
    rowEdges.erase(std::unique(rowEdges.begin(), rowEdges.end()), rowEdges.end());
    for (size_t r = 0; r + 1 < rowEdges.size(); ++r) {
        const std::vector<Segment> program = rowProgram(rowEdges[r], from, to);
        for (int y = rowEdges[r]; y < rowEdges[r + 1]; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            for (const Segment& segment : program) {
                // Segments span the full width and are cut to the wanted columns here; one wholly
                // outside leaves an empty loop.
                const int first = std::max(segment.left, left);
                const int end = std::min(segment.right, right);
                if (segment.alphas.empty()) {
                    // Alpha has its own table because dimming raises it while it lowers the
                    // colours.
                    const uchar* colour = colourSteps_[size_t(segment.fullDims)].data();
                    const uchar* alpha = alphaSteps_[size_t(segment.fullDims)].data();
                    for (int x = first; x < end; ++x) {
                        const QRgb p = line[x];
                        line[x] = (uint(alpha[p >> 24]) << 24) | (uint(colour[(p >> 16) & 0xff]) << 16) |
                                  (uint(colour[(p >> 8) & 0xff]) << 8) | colour[p & 0xff];
                    }
                    continue;
                }
                // Partly covered pixels have differing alphas that no table holds, so they are
                // dimmed one step at a time.
                for (int x = first; x < end; ++x)
                    for (uchar alpha : segment.alphas)
                        line[x] = dimmed(line[x], alpha);
            }
        }
    }
}
