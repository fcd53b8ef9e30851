#pragma once
// What the markup canvas computes: where the picture shows in the view, how a view
// point maps into the picture's pixels, and which shape a click or drag makes. View
// coordinates are points with the origin at the view's bottom-left corner, y up; pixel
// coordinates are the shapes' space. Pure functions.
#include "tools/markup/MarkupModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The picture fitted into the view (aspect fit, centred, scaled up or down without
// limit); the view's bounds while the picture has no pixels.
QRectF imageDisplayRect(const QSizeF& viewSize, const QSizeF& pixelSize);

// The pixel point under `viewPoint`, not rounded; none off the displayed picture, whose
// left and bottom edges belong to it and whose right and top edges do not.
std::optional<QPointF> pixelPoint(const QPointF& viewPoint, const QRectF& displayRect, const QSizeF& pixelSize);

// The normalised box a drag spans.
QRectF dragRect(const QPointF& start, const QPointF& current);

// The shape a drag from `start` to `current` makes with `tool`; none for the text tool.
std::optional<MarkupShape> shapeForDrag(MarkupTool tool, const QPointF& start, const QPointF& current,
                                        MarkupColor color);

// Whether a dragged shape is kept at mouse-up: an arrow always, a box only from 4 by 4
// image pixels on.
bool keptOnRelease(const MarkupShape& shape);

// The stamp a click with the text tool makes: the words trimmed of white space and
// line breaks at both ends; none when nothing is left.
std::optional<TextShape> textStamp(const QString& words, const QPointF& point, MarkupColor color, MarkupFont font,
                                   MarkupTextSize size);
