/*
 * Turns the phone's size into grips, cursor zones and drawn shapes, and decides which clicks form
 * a pair. The geometry functions keep no state: a result depends on the arguments alone, so
 * callers ask again after a resize. Grips and cursor zones share gripWidth, which keeps the cursor
 * in step with what a press there grabs. Only ClickRule remembers anything between calls.
 */
#include "shell/PhoneGeometry.h"

#include "core/Layout.h"

#include <algorithm>

Rect phoneScreenRect(Size bounds) {
    return Rect{0, 0, bounds.width, bounds.height}.insetBy(BEZEL, BEZEL);
}

double gripWidth(Size bounds) {
    // At 300 by 600 the fixed 18 wins. At 40 by 600 the grip is 10, so the two side grips still
    // leave half the width for moving the phone.
    return std::min({18.0, bounds.width / 4, bounds.height / 4});
}

ResizeEdges resizeEdgesAt(Point p, Size bounds) {
    const double g = gripWidth(bounds);
    ResizeEdges edges;
    if (p.x <= g) edges |= ResizeEdge::left;
    if (p.x >= bounds.width - g) edges |= ResizeEdge::right;
    if (p.y <= g) edges |= ResizeEdge::bottom;
    if (p.y >= bounds.height - g) edges |= ResizeEdge::top;
    return edges;
}

std::vector<CursorZone> cursorZones(Size bounds) {
    const double g = gripWidth(bounds);
    const double w = std::max(0.0, bounds.width - 2 * g);
    const double h = std::max(0.0, bounds.height - 2 * g);
    const double maxX = bounds.width;
    const double maxY = bounds.height;
    return {
        {{g, g, w, h}, CursorKind::openHand},
        {{0, g, g, h}, CursorKind::resizeLeftRight},
        {{maxX - g, g, g, h}, CursorKind::resizeLeftRight},
        {{g, 0, w, g}, CursorKind::resizeUpDown},
        {{g, maxY - g, w, g}, CursorKind::resizeUpDown},
        {{0, 0, g, g}, CursorKind::crosshair},
        {{maxX - g, 0, g, g}, CursorKind::crosshair},
        {{0, maxY - g, g, g}, CursorKind::crosshair},
        {{maxX - g, maxY - g, g, g}, CursorKind::crosshair},
    };
}

CursorKind cursorAt(Point p, Size bounds) {
    CursorKind cursor = CursorKind::openHand;
    // The loop does not stop at a hit, so the order of cursorZones decides: the corners come last
    // and win over the strips they touch.
    for (const CursorZone& zone : cursorZones(bounds))
        if (zone.rect.contains(p)) cursor = zone.cursor;
    return cursor;
}

PhoneShape phoneShape(Size bounds) {
    const double side = std::min(bounds.width, bounds.height);
    PhoneShape shape;
    shape.outer = Rect{0, 0, bounds.width, bounds.height}.insetBy(1, 1);
    // The radius stays 44 down to a shorter side of 275, then shrinks with it: at 200 it is 32.
    // The screen's radius starts to shrink below 272.
    shape.outerRadius = std::min(44.0, 0.16 * side);
    shape.screen = phoneScreenRect(bounds);
    shape.screenRadius = std::min(34.0, 0.125 * side);

    // The pill's orientation follows the screen area's shape, not the controller's flag.
    const Rect& s = shape.screen;
    // A screen area of 300 by 600 gives a pill 99 long and 28.71 thick, 7.2 below the top edge; y
    // runs upward, so the pill hangs from maxY. The landscape branch is the same pill turned
    // upright at the left edge.
    if (s.width <= s.height) {
        const double length = 0.33 * s.width;
        const double thickness = 0.29 * length;
        const double margin = std::max(4.0, 0.012 * s.height);
        shape.island = {s.midX() - length / 2, s.maxY() - margin - thickness, length, thickness};
        shape.islandRadius = thickness / 2;
    } else {
        const double length = 0.33 * s.height;
        const double thickness = 0.29 * length;
        const double margin = std::max(4.0, 0.012 * s.width);
        shape.island = {s.minX() + margin, s.midY() - length / 2, thickness, length};
        shape.islandRadius = thickness / 2;
    }
    return shape;
}

bool ClickRule::mouseDown(double timestamp, int clickCount, double doubleClickInterval) {
    // A pending click is needed even when clickCount is 2. With an interval of 0.5, clicks at
    // 10.0, 10.2 and 10.4 give false, true, false: the second clears the pending click, so the
    // third starts a new pair.
    const bool secondOfPair =
        pending_ && (clickCount >= 2 || timestamp - lastClickTimestamp_ <= doubleClickInterval);
    if (secondOfPair) {
        pending_ = false;
        lastClickTimestamp_ = 0;
        return true;
    }
    pending_ = true;
    lastClickTimestamp_ = timestamp;
    return false;
}
