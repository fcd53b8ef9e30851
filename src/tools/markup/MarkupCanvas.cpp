/*
 * Turns view positions into picture positions and drags into shapes, without keeping state. The
 * rectangle from imageDisplayRect is what pixelPoint needs to map a point. The mapped points then
 * feed shapeForDrag, whose result keptOnRelease accepts or drops, or textStamp for a click.
 */
#include "tools/markup/MarkupCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SMALLEST_KEPT_BOX = 4;

} // namespace

QRectF imageDisplayRect(const QSizeF& viewSize, const QSizeF& pixelSize) {
    const double pw = pixelSize.width();
    const double ph = pixelSize.height();
    // Guards the divisions below; written as a negated test so that a NaN size also ends here.
    if (!(pw > 0 && ph > 0)) return {QPointF(0, 0), viewSize};
    // The smaller ratio makes both sides fit. A 1600 by 900 picture in an 800 by 600 view gets s =
    // 0.5 and shows as 800 by 450 at (0, 75).
    const double s = std::min(viewSize.width() / pw, viewSize.height() / ph);
    const double w = pw * s;
    const double h = ph * s;
    return {(viewSize.width() - w) / 2, (viewSize.height() - h) / 2, w, h};
}

std::optional<QPointF> pixelPoint(const QPointF& viewPoint, const QRectF& r, const QSizeF& pixelSize) {
    if (!(r.width() > 0) || !(r.height() > 0)) return std::nullopt;
    // QRectF::right() and bottom() are x + width and y + height: maxX and maxY here.
    if (!(r.left() <= viewPoint.x() && viewPoint.x() < r.right() && r.top() <= viewPoint.y() &&
          viewPoint.y() < r.bottom()))
        return std::nullopt;
    // With that 800 by 450 rectangle at (0, 75), view point (400, 300) maps to pixel (800, 450).
    return QPointF((viewPoint.x() - r.left()) / r.width() * pixelSize.width(),
                   (viewPoint.y() - r.top()) / r.height() * pixelSize.height());
}

QRectF dragRect(const QPointF& start, const QPointF& current) {
    // Works for a drag in any direction: (10, 8) to (4, 20) gives the corner (4, 8) and the size 6
    // by 12.
    return {std::min(start.x(), current.x()), std::min(start.y(), current.y()), std::abs(current.x() - start.x()),
            std::abs(current.y() - start.y())};
}

std::optional<MarkupShape> shapeForDrag(MarkupTool tool, const QPointF& start, const QPointF& current,
                                        MarkupColor color) {
    switch (tool) {
    case MarkupTool::arrow:
        // An arrow keeps its two ends as dragged, because their order says where the head goes;
        // the boxes lose it in dragRect.
        return ArrowShape{start, current, color};
    case MarkupTool::text:
        return std::nullopt;
    case MarkupTool::blur:
        return BlurShape{dragRect(start, current)};
    case MarkupTool::highlight:
        return HighlightShape{dragRect(start, current), color};
    case MarkupTool::spotlight:
        return SpotlightShape{dragRect(start, current)};
    }
    return std::nullopt;
}

bool keptOnRelease(const MarkupShape& shape) {
    if (std::holds_alternative<ArrowShape>(shape)) return true;
    // Both sides must reach the limit: 4 by 4 is kept, 40 by 3 is not.
    const auto bigEnough = [](const QRectF& r) {
        return r.width() >= SMALLEST_KEPT_BOX && r.height() >= SMALLEST_KEPT_BOX;
    };
    if (const auto* blur = std::get_if<BlurShape>(&shape)) return bigEnough(blur->rect);
    if (const auto* highlight = std::get_if<HighlightShape>(&shape)) return bigEnough(highlight->rect);
    if (const auto* spotlight = std::get_if<SpotlightShape>(&shape)) return bigEnough(spotlight->rect);
    return true;
}

std::optional<TextShape> textStamp(const QString& words, const QPointF& point, MarkupColor color, MarkupFont font,
                                   MarkupTextSize size) {
    const QString trimmed = words.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return TextShape{trimmed, point, color, font, size};
}
