#pragma once
// What the phone view computes from its own size: its screen area, the edge grips and
// cursor zones, and the shapes it draws. Everything is in the phone view's own
// coordinates: points, origin at its bottom left, y upward.
#include "core/Geometry.h"
#include "shell/ResizeEdges.h"

#include <vector>

// The phone's screen area: the bounds inset by BEZEL on every side.
Rect phoneScreenRect(Size bounds);

// Width of the edge grips: min(18, a quarter of the width, a quarter of the height).
double gripWidth(Size bounds);

// The edges whose grips contain `p` (inclusive tests, each edge on its own, so a corner
// gives two edges; a point outside the bounds is tested the same way).
ResizeEdges resizeEdgesAt(Point p, Size bounds);

enum class CursorKind { openHand, resizeLeftRight, resizeUpDown, crosshair };

struct CursorZone {
    Rect rect;
    CursorKind cursor;
};
// Inside, the four strips, then the four corners.
std::vector<CursorZone> cursorZones(Size bounds);
// The cursor of the zone holding `p`; where zones touch, the later zone wins. The open
// hand outside every zone.
CursorKind cursorAt(Point p, Size bounds);

// What the phone view draws, besides its colours.
struct PhoneShape {
    Rect outer;          // the bounds inset by 1
    double outerRadius;  // min(44, 0.16 * shorter side)
    Rect screen;         // phoneScreenRect
    double screenRadius; // min(34, 0.125 * shorter side)
    Rect island;         // the pill at the top (portrait) or left (landscape) of the screen area
    double islandRadius;
};
PhoneShape phoneShape(Size bounds);

// Decides which mouse-downs on the phone view reset the frame's size. A click resets
// when it is the second of a pair: a first click is pending and this one is a quick
// second click (within the double-click interval) or the platform counts it as a double
// click. A reset clears the pending click, so the click after a pair, however quick,
// starts a new pair: a triple click resets once.
class ClickRule {
  public:
    // `timestamp` and `doubleClickInterval` in seconds, both on the event clock;
    // `clickCount` as the platform counts it (2 for its double-click event). Returns
    // true when this click resets the size; false when it is a first click.
    bool mouseDown(double timestamp, int clickCount, double doubleClickInterval);

  private:
    // Time of the pending first click; none after a reset.
    double lastClickTimestamp_ = 0;
    bool pending_ = false;
};
