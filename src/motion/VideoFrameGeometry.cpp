/*
 * Sizes the movie canvas around the recorded area and places the phone on it. The canvas step
 * fixes bezel, margin and even sides; the layout step takes the bezel and margin off those sides
 * again, so what rounding cut away comes off the screen and not the border.
 */
#include "motion/VideoFrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncated toward zero, then down to an even number, at least 2; none past the limit.
std::optional<int> evenSide(double side) {
    // Tested before the cast, which is undefined for values an int cannot hold. The extra 2 lets
    // 16385.9 through, which is cut to 16384.
    if (!std::isfinite(side) || side < 0 || side >= MAX_VIDEO_CANVAS_SIDE + 2) return std::nullopt;
    const int whole = static_cast<int>(side);
    const int even = std::max(2, whole / 2 * 2);
    if (even > MAX_VIDEO_CANVAS_SIDE) return std::nullopt;
    return even;
}

} // namespace

std::optional<VideoCanvas> videoCanvas(const QSizeF& regionPoints, double pixelScale) {
    const double phoneWidth = regionPoints.width() * pixelScale;
    const double phoneHeight = regionPoints.height() * pixelScale;
    // Two negative factors would give a positive size, so each sign is tested by itself.
    if (!std::isfinite(phoneWidth) || !std::isfinite(phoneHeight) || regionPoints.width() < 0 ||
        regionPoints.height() < 0 || !(pixelScale >= 0))
        return std::nullopt;
    VideoCanvas canvas;
    // A width of 1000 gives bezel 20, margin 60 and canvas width 1160; a width of 400 gets the
    // minimum bezel of 10.
    canvas.bezel = std::max(10.0, 0.02 * phoneWidth);
    canvas.margin = 0.06 * phoneWidth;
    const auto width = evenSide(phoneWidth + 2 * canvas.bezel + 2 * canvas.margin);
    const auto height = evenSide(phoneHeight + 2 * canvas.bezel + 2 * canvas.margin);
    if (!width || !height) return std::nullopt;
    canvas.width = *width;
    canvas.height = *height;
    return canvas;
}

VideoFrameLayout videoFrameLayout(const VideoCanvas& canvas, const StyleConfig& style) {
    VideoFrameLayout layout;
    const double width = canvas.width;
    const double height = canvas.height;
    const double inset = canvas.margin + canvas.bezel;
    const QRectF inner(inset, inset, width - 2 * inset, height - 2 * inset);
    layout.body = inner.adjusted(-canvas.bezel, -canvas.bezel, canvas.bezel, canvas.bezel);
    layout.framed = style.finish != FrameFinish::none;
    layout.screen = layout.framed ? inner : layout.body;
    const QRectF& screen = layout.screen;
    layout.screenRadius = std::min(screen.width(), screen.height()) * (layout.framed ? 0.08 : 0.025);
    // Adding the bezel gives both corners the same centre, so the body's rim keeps its thickness
    // around them.
    layout.bodyRadius = layout.screenRadius + canvas.bezel;
    if (layout.framed && style.island && hasDynamicIsland(style.model)) {
        const double islandWidth = 0.33 * screen.width();
        const double islandHeight = 0.29 * islandWidth;
        const double top = screen.top() + std::max(4.0, 0.012 * screen.height());
        layout.island = QRectF(screen.center().x() - islandWidth / 2, top, islandWidth, islandHeight);
        layout.islandRadius = islandHeight / 2;
    }
    return layout;
}
