/*
 * Works out where the stop panel goes with y pointing up, then turns the answer into Qt's y-down
 * rectangles. The geometry function mirrors its inputs, asks for the origin and mirrors the result
 * back. Only a panel that overlaps the recorded area is moved beside the frame.
 */
#include "motion/StopPanelPlacement.h"

#include <algorithm>

QPointF stopPanelOrigin(const QRectF& frame, const QRectF& visible) {
    // Here top() is the smaller y: the rectangle's bottom edge in these coordinates.
    const double frameBottom = frame.top(), frameTop = frame.bottom();
    const double visibleBottom = visible.top(), visibleTop = visible.bottom();
    double x = frame.center().x() - STOP_PANEL_WIDTH / 2;
    double y = frameBottom - STOP_PANEL_HEIGHT - 8;
    // A frame bottom at 30 gives y = 30 - 40 - 8 = -18; with the visible bottom at 0 the panel
    // goes above.
    if (visibleBottom > y) y = std::min(frameTop + 8, visibleTop - STOP_PANEL_HEIGHT);
    x = std::max(visible.left(), std::min(x, visible.right() - STOP_PANEL_WIDTH));
    return {x, y};
}

namespace {

// Top-left rectangles to bottom-left ones and back: a mirror about y = 0.
QRectF mirrored(const QRectF& rect) {
    // The far edge becomes the near one: y 10 with height 40 turns into y -50.
    return {rect.x(), -rect.y() - rect.height(), rect.width(), rect.height()};
}

} // namespace

QRectF stopPanelGeometry(const QRectF& frame, const QRectF& visible, const QRectF& recordedArea) {
    const QPointF origin = stopPanelOrigin(mirrored(frame), mirrored(visible));
    QRectF panel = mirrored(QRectF(origin, QSizeF(STOP_PANEL_WIDTH, STOP_PANEL_HEIGHT)));
    if (!panel.intersects(recordedArea)) return panel;
    // std::clamp needs a visible height of at least 40.
    const double top = std::clamp(frame.center().y() - STOP_PANEL_HEIGHT / 2, visible.top(),
                                  visible.bottom() - STOP_PANEL_HEIGHT);
    if (frame.right() + 8 + STOP_PANEL_WIDTH <= visible.right())
        return {frame.right() + 8, top, STOP_PANEL_WIDTH, STOP_PANEL_HEIGHT};
    return {std::max(visible.left(), frame.left() - 8 - STOP_PANEL_WIDTH), top, STOP_PANEL_WIDTH, STOP_PANEL_HEIGHT};
}
