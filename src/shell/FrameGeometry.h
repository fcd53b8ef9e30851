#pragma once
// Sizing rules of the frame window, as plain functions of plain values.
//
// Every Rect here is a window frame in global coordinates: points, origin at the
// bottom left, y upward (see ScreenCoordinates.h for the way to and from Qt). A
// `visible` frame is the visible area of the screen that holds the frame window (else
// the primary screen); std::nullopt stands for "no screen at all".
//
// The frame rule: a frame W points wide has a screen area W - 24 wide and
// (W - 24) / screenRatio high, and is (W - 24) / screenRatio + 138 high, whichever side
// the bar is on.
#include "shell/Geometry.h"
#include "shell/ResizeEdges.h"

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

// Make Smaller / Make Larger (delta -40 / +40): about the current frame's centre.
Rect resizedFrame(const Rect& frame, double widthDelta, double screenRatio,
                  const std::optional<Rect>& visible, bool controlsAbovePhone);

// Rotate: `screenArea` is the phone's screen area before the turn (only its height is
// read) and `turnedScreenRatio` the ratio after it. The new screen area is as wide as
// the old one was tall.
Rect rotatedFrame(const Rect& frame, const Rect& screenArea, double turnedScreenRatio,
                  const std::optional<Rect>& visible, bool controlsAbovePhone);

// Refit after a change of phone model: keeps the screen area's width (`screenAreaWidth`)
// and the centre, takes the new ratio.
Rect refitFrame(const Rect& frame, double screenAreaWidth, double screenRatio,
                const std::optional<Rect>& visible, bool controlsAbovePhone);

// The width Reset proposes: a screen area whose long side is 560 points.
double defaultProposedWidth(double portraitRatio, bool isLandscape);

// Reset Default Size: centred on the visible frame, bar below (the caller sets
// controlsAbovePhone to false). None without a screen: Reset then does nothing.
std::optional<Rect> resetFrame(double portraitRatio, bool isLandscape, const std::optional<Rect>& visible);

// The frame window's first frame, portrait with the bar below: Reset's frame, or at
// (200, 200) without a screen.
Rect defaultFrame(double portraitRatio, const std::optional<Rect>& visible);

// An edge drag, fixed at its mouse-down: the window frame and the pointer (global
// points) at that moment, and the grabbed edges (never empty).
struct EdgeDrag {
    Rect startFrame;
    Point startPointer;
    ResizeEdges edges;
};

// The frame for the pointer now at `pointer` (global points), computed from the drag's
// start only. The grabbed edge that asks for the largest change of width wins (on a
// tie: left, right, top, bottom); the opposite edges stay put, an edge not grabbed
// keeps its axis centred.
Rect edgeDragFrame(const EdgeDrag& drag, Point pointer, double screenRatio,
                   const std::optional<Rect>& visible, bool controlsAbovePhone);

// The bar's side after the frame window moved to `frame`: it flips to the other side
// when its own side has run out of the visible frame and the other side has at least
// 4 points of room. Without a screen it keeps its side.
bool controlsAboveAfterMove(const Rect& frame, const std::optional<Rect>& visible, bool controlsAbovePhone);
