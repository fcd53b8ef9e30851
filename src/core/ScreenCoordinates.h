#pragma once
// The one crossing between this program's bottom-left point coordinates (Geometry.h)
// and Qt's top-left logical pixels. Within a space of height H the conversion is its
// own inverse: y' = H - y - height. Globally H is the bottom edge of the primary
// screen; inside a view H is the view's height.
#include "core/Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

class QScreen;
class QWidget;

inline Rect flippedRect(const Rect& r, double spaceHeight) {
    return {r.x, spaceHeight - r.y - r.height, r.width, r.height};
}

inline Rect fromQtRect(const QRectF& r, double spaceHeight) {
    return flippedRect({r.x(), r.y(), r.width(), r.height()}, spaceHeight);
}
inline QRectF toQtRectF(const Rect& r, double spaceHeight) {
    const Rect f = flippedRect(r, spaceHeight);
    return {f.x, f.y, f.width, f.height};
}
// Whole logical pixels for widget geometry: each edge rounded half away from zero, so
// neighbouring rectangles stay edge to edge.
QRect toQtRect(const Rect& r, double spaceHeight);
// Whole logical pixels for a top-level window's frame: the origin rounded, then the size
// rounded on its own (half away from zero), so the frame's size never depends on where
// it stands.
QRect toQtWindowRect(const Rect& r, double spaceHeight);

inline Point fromQtPoint(const QPointF& p, double spaceHeight) {
    return {p.x(), spaceHeight - p.y()};
}

// H of the global space: the bottom edge of the primary screen in Qt's global
// coordinates; 0 without a screen.
double globalSpaceHeight();

// A top-level widget's frame in global bottom-left points.
Rect globalFrame(const QWidget* window);
// Sets a top-level widget's global frame (whole pixels, see toQtWindowRect).
void setGlobalFrame(QWidget* window, const Rect& frame);

// The screen of a window: the one holding it, else the primary screen; none when the
// system has no screen at all.
QScreen* screenOf(const QWidget* window);
// A screen's visible frame (without panels and docks) in global bottom-left points.
std::optional<Rect> visibleFrame(const QScreen* screen);
