#pragma once
// The frame rule every placement of the frame window ends with, as plain functions of
// plain values. Every Rect is a window frame in global coordinates: points, origin at
// the bottom left, y upward (ScreenCoordinates.h). A `visible` frame is the visible area
// of the screen that holds the frame window (else the primary screen); std::nullopt
// stands for "no screen at all".
//
// The rule: a frame W points wide has a screen area W - 24 wide and (W - 24) /
// screenRatio high, and is (W - 24) / screenRatio + 138 high, whichever side the bar is
// on.
#include "core/Geometry.h"

#include <optional>

// Width over height of the phone screen area as shown: the model's portrait ratio, or
// its inverse in landscape.
double screenRatio(double portraitRatio, bool isLandscape);

// Window height that the frame rule gives a window of this width.
double frameHeightForWidth(double width, double screenRatio);

// The width the frame window may have for a proposed width: never below MIN_WIDTH and,
// where a MIN_WIDTH frame fits, neither wider nor (by the frame rule) taller than the
// visible frame. Without a screen only the minimum holds.
double clampedWindowWidth(double proposedWidth, double screenRatio, const std::optional<Rect>& visible);

// The frame moved, size unchanged, into the visible frame. A frame wider than the
// visible frame is aligned with its left edge; a frame taller than it is aligned so the
// bar stays visible: its bottom with the visible bottom when the bar is below, its top
// with the visible top when the bar is above. Without a screen the frame is unchanged.
Rect frameWithControlsVisible(const Rect& frame, const std::optional<Rect>& visible, bool controlsAbovePhone);

// The steps every sizing command ends with: clamp the proposed width, take the frame
// rule's height, centre on `center` and keep the bar visible.
Rect frameForWidth(double proposedWidth, Point center, double screenRatio, const std::optional<Rect>& visible,
                   bool controlsAbovePhone);
