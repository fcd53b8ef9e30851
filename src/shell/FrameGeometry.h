#pragma once
// Sizing commands of the frame window, as plain functions of plain values, each ending
// with the frame rule (FrameRule.h); its coordinates are the rule's.
#include "core/FrameRule.h"
#include "core/Geometry.h"
#include "shell/ResizeEdges.h"

#include <optional>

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
