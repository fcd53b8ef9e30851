#pragma once
// Points, sizes and rectangles in X pixels, origin top left, y growing down.
#include <algorithm>
#include <cstdint>

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

// Left, top, right, bottom: how far a frame reaches beyond what it surrounds.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// The pixels from (x, y) up to (x + width, y + height), that edge excluded.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    Point topLeft() const { return {x, y}; }
    Size size() const { return {width, height}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    Rect intersected(const Rect& other) const {
        const int left = std::max(x, other.x), top = std::max(y, other.y);
        const int right = std::min(this->right(), other.right()),
                  bottom = std::min(this->bottom(), other.bottom());
        if (right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }
    bool intersects(const Rect& other) const { return !intersected(other).isEmpty(); }
    bool contains(const Rect& other) const {
        return !isEmpty() && !other.isEmpty() && other.x >= x && other.y >= y && other.right() <= right() &&
               other.bottom() <= bottom();
    }
    Rect marginsAdded(const Margins& margins) const {
        return {x - margins.left, y - margins.top, width + margins.left + margins.right,
                height + margins.top + margins.bottom};
    }
};
