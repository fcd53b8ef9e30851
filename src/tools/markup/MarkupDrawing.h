#pragma once
// Drawing markup shapes over a picture: the live canvas (without a blur source, blur
// boxes as a placeholder) and the saved copy (with the picture as blur source). The
// numbers each shape is drawn with are pure functions, in the shapes' space: image
// pixels, origin at the bottom left, y up. Main thread (fonts).
#include "tools/markup/MarkupModel.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

struct ArrowGeometry {
    double lineWidth = 0;
    QPointF tip;
    // The head's two back corners; the filled head is tip, p1, p2.
    QPointF p1;
    QPointF p2;
};
ArrowGeometry arrowGeometry(const ArrowShape& arrow, double imageWidth);

// The stamp's font size in image pixels: it follows the image's width only.
double stampFontSize(double imageWidth, MarkupTextSize size);
// The side of a blur box's square cells in the saved copy.
double blurCellSize(double rectWidth);
double highlightCornerRadius(double rectHeight);
// The dimmed bands around a spotlight box that have area: above, below, left, right.
std::vector<QRectF> spotlightBands(const QRectF& rect, const QSizeF& imageSize);
double placeholderOutlineWidth(double imageWidth);
double placeholderLabelFontSize(double imageWidth);
constexpr double HIGHLIGHT_ALPHA = 0.35;
constexpr double SPOTLIGHT_ALPHA = 0.55;

// Where a shape draws: the painter's transform maps one unit to one image pixel with
// the origin at the image's top-left corner (Qt's), and `imageSize` is the picture's
// pixel size, the one place where shapes' bottom-left coordinates turn into Qt's.
// `blurSource`, when given, is the picture as opened, the same size.
struct MarkupSurface {
    QPainter& painter;
    QSizeF imageSize;
    const QImage* blurSource = nullptr;
    // When flattening: the ARGB32 premultiplied image the painter draws on, one pixel
    // per unit and untransformed. Spotlights dim its pixels themselves: ten of them
    // dim a phone picture ten times over, and Qt's fill hands such large areas to
    // its thread pool, which costs more than it saves on a busy machine.
    QImage* pixels = nullptr;

    QPointF qtPoint(const QPointF& p) const { return {p.x(), imageSize.height() - p.y()}; }
    QRectF qtRect(const QRectF& r) const {
        return {r.x(), imageSize.height() - r.y() - r.height(), r.width(), r.height()};
    }
};

// The one interface every shape has: draw it over what is drawn, and the area it
// changes (shape space).
void draw(const ArrowShape& shape, MarkupSurface& surface);
void draw(const TextShape& shape, MarkupSurface& surface);
void draw(const BlurShape& shape, MarkupSurface& surface);
void draw(const HighlightShape& shape, MarkupSurface& surface);
void draw(const SpotlightShape& shape, MarkupSurface& surface);
void draw(const MarkupShape& shape, MarkupSurface& surface);
QRectF bounds(const ArrowShape& shape, const QSizeF& imageSize);
QRectF bounds(const TextShape& shape, const QSizeF& imageSize);
QRectF bounds(const BlurShape& shape, const QSizeF& imageSize);
QRectF bounds(const HighlightShape& shape, const QSizeF& imageSize);
QRectF bounds(const SpotlightShape& shape, const QSizeF& imageSize);
QRectF bounds(const MarkupShape& shape, const QSizeF& imageSize);

// Draws the shapes oldest first, each over what is already drawn. With `blurSource`
// blur boxes are pixelated from it and replace what lies under them; without, they
// show the see-through "PIXELATE" placeholder. `pixels`: see MarkupSurface.
void drawMarkupShapes(QPainter& painter, const std::vector<MarkupShape>& shapes, const QSizeF& imageSize,
                      const QImage* blurSource, QImage* pixels = nullptr);
