#pragma once
#include "core/Geometry.h"

#include <algorithm>
#include <optional>

// The common part of two rectangles; none when they share no area (touching edges
// included).
inline std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::max(a.minY(), b.minY());
    const double top = std::min(a.maxY(), b.maxY());
    if (right <= left || top <= bottom) return std::nullopt;
    return Rect{left, bottom, right - left, top - bottom};
}

inline double overlapArea(const Rect& a, const Rect& b) {
    const std::optional<Rect> common = intersection(a, b);
    return common ? common->width * common->height : 0;
}
