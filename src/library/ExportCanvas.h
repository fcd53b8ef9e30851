#pragma once
// The bitmap every composite export draws on. Reentrant; text needs a QGuiApplication.
#include "style/CompositeHelpers.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

#include <cmath>
#include <optional>

// A fractional canvas extent rounded up to whole pixels; a hair above a whole number
// from floating-point noise does not add a pixel.
inline int wholePixelsUp(double extent) {
    return int(std::ceil(extent - 1e-9));
}

// Runs `draw` as for canvasImage, in canvas coordinates of the whole `canvas`, clipped
// to its rows [firstRow, firstRow + rowCount) (Qt's row numbers, top row 0): the rows
// come out as when the canvas is drawn whole, and no other pixel changes. Calls on rows
// that do not overlap may run at once on different threads while nothing else uses
// `canvas`. False for a null canvas or when no painter could be begun.
bool drawCanvasRows(const QImage& canvas, int firstRow, int rowCount, const CanvasDrawing& draw);

// Fills `bounds` with the backdrop's vertical gradient, top colour at the top edge.
// Drawn without antialiasing, so that the canvas's edges stay fully opaque.
void drawBackdrop(Canvas& canvas, const QRectF& bounds, const BackdropColors& colors);

// The interface font at `points` (fractional sizes kept), medium weight.
QFont exportLabelFont(double points);

// Draws one line of `text` in `font` and `colour` on `canvas` with the lower-left
// corner of its line box at `origin` (canvas coordinates, y up).
void drawTextLine(Canvas& canvas, const QString& text, const QFont& font, const QColor& colour,
                  const QPointF& origin);

// The advance width of `text` in `font` on a 72 dpi canvas.
double textLineWidth(const QString& text, const QFont& font);

// A colour of the style tables as Qt's.
QColor toQColor(const RGBColor& colour);
