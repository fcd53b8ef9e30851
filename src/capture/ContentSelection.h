#pragma once
// What region selection computes, as plain functions of plain values.
//
// View rectangles are in the selection view's own coordinates and global rectangles in
// global screen coordinates: points, origin at the bottom left, y upward (Geometry.h).
// The view covers its screen's full frame, so its origin is that frame's bottom-left
// corner.
#include "core/Geometry.h"

#include <QString>

#include <optional>

// The shortest side a dragged rectangle may have; a smaller one cancels the selection.
inline constexpr double MIN_SELECTION_SIDE = 80;

inline const QString SELECTION_HINT_TEXT =
    QStringLiteral("Drag around the webpage content  \u2022  Esc cancels");

// The rectangle a drag from `start` to `current` offers: the largest one of proportion
// `ratio` (width over height) inside the box the two points span, anchored at `start`
// and growing towards `current`. None for a purely horizontal or vertical drag.
std::optional<Rect> selectionRect(Point start, Point current, double ratio);

// `p` with each coordinate clamped to `bounds`.
Point clampedToBounds(Point p, const Rect& bounds);

// Whether a released selection is large enough to be offered.
bool isLargeEnoughSelection(const Rect& selection);

// "540 × 118": the selection's size in whole points, halves rounded away from zero.
QString sizeBadgeText(const Rect& selection);

// Where the size badge and the hint go, given their text's measured size. The text is
// drawn at the box's origin plus `sizeBadgeTextInset` / `hintTextInset`.
Rect sizeBadgeBox(const Rect& selection, Size textSize);
Rect hintBox(const Rect& bounds, Size textSize);
inline constexpr Size sizeBadgeTextInset{8, 4};
inline constexpr Size hintTextInset{16, 8};

// The chosen view rectangle in global coordinates, for a view covering `screenFrame`.
Rect selectionOnScreen(const Rect& viewRect, const Rect& screenFrame);

// Where the frame window goes for a selection in global coordinates, on a screen with
// the visible frame `visible`, for phone screens of proportion `screenRatio`.
struct ContentPlacement {
    enum class Outcome { placed, outsideScreen, tooNarrow };
    Outcome outcome = Outcome::placed;
    // Only for `placed`: the frame window's frame and the bar's side.
    Rect frame;
    bool controlsAbovePhone = false;
};
ContentPlacement placeContentSelection(const Rect& selection, const Rect& visible, double screenRatio);

// The status line each end of a selection reports.
QString contentPlacementMessage(ContentPlacement::Outcome outcome);
inline const QString SELECTION_CANCELLED_MESSAGE = QStringLiteral("Selection cancelled");
