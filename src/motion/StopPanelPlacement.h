#pragma once
// Where the recording's stop panel goes. Pure: points.
#include <QPointF>
#include <QRectF>

constexpr double STOP_PANEL_WIDTH = 190;
constexpr double STOP_PANEL_HEIGHT = 40;

// The panel's origin (its bottom-left corner), with the origin of every rectangle at the
// bottom left and y up: centred 8 points under the frame window `frame`, or above it when
// that would pass the bottom of the visible screen `visible` (but never higher than 40
// points below its top), kept inside the visible screen's left and right edges.
QPointF stopPanelOrigin(const QRectF& frame, const QRectF& visible);

// The same for Qt's top-left rectangles: the panel's geometry. When that rectangle would
// cover `recordedArea`, the panel goes beside the frame window instead, right or else left
// of it, so that it is never in the movie.
QRectF stopPanelGeometry(const QRectF& frame, const QRectF& visible, const QRectF& recordedArea);
