#pragma once
// Plain geometry values in points with the origin at the bottom left and y growing
// upward: window frames in global screen coordinates, view frames in their parent's
// coordinates. Qt's top-left coordinates are reached only through ScreenCoordinates.h.
#include <algorithm>

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point center() const { return {midX(), midY()}; }
    Size size() const { return {width, height}; }

    // Inclusive on every edge.
    bool contains(Point p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    static Rect centeredOn(Point c, Size s) {
        return {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};
