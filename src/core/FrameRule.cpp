/*
 * Turns a proposed width into a window rectangle: the width is clamped, the height follows from
 * it, and the result is shifted into the visible area.
 */
#include "core/FrameRule.h"

#include "core/Layout.h"

#include <algorithm>

// Width over height, so landscape is the reciprocal: 0.5 becomes 2.
double screenRatio(double portraitRatio, bool isLandscape) {
    return isLandscape ? 1 / portraitRatio : portraitRatio;
}

double frameHeightForWidth(double width, double screenRatio) {
    return (width - 2 * BEZEL) / screenRatio + FRAME_CHROME_H;
}

double clampedWindowWidth(double proposedWidth, double screenRatio, const std::optional<Rect>& visible) {
    if (!visible) return std::max(MIN_WIDTH, proposedWidth);
    // At least 1, so an area shorter than the chrome still gives a positive screen height.
    const double availableHeight = std::max(1.0, visible->height - FRAME_CHROME_H);
    // Inverts frameHeightForWidth.
    const double widestFitting = availableHeight * screenRatio + 2 * BEZEL;
    // MIN_WIDTH wins over fitting, so the window may still overflow a tiny area.
    const double upper = std::max(MIN_WIDTH, std::min(visible->width, widestFitting));
    return std::min(std::max(MIN_WIDTH, proposedWidth), upper);
}

Rect frameWithControlsVisible(const Rect& frame, const std::optional<Rect>& visible,
                              bool controlsAbovePhone) {
    if (!visible) return frame;
    const Rect& v = *visible;
    // With the area spanning 0 to 1000, a 300 wide frame at 800 moves to 700.
    const double x = v.width >= frame.width
                         ? std::min(std::max(frame.minX(), v.minX()), v.maxX() - frame.width)
                         : v.minX();
    double y;
    if (v.height >= frame.height)
        y = std::min(std::max(frame.minY(), v.minY()), v.maxY() - frame.height);
    else
        y = controlsAbovePhone ? v.maxY() - frame.height : v.minY();
    return {x, y, frame.width, frame.height};
}

Rect frameForWidth(double proposedWidth, Point center, double screenRatio, const std::optional<Rect>& visible,
                   bool controlsAbovePhone) {
    const double width = clampedWindowWidth(proposedWidth, screenRatio, visible);
    const double height = frameHeightForWidth(width, screenRatio);
    return frameWithControlsVisible(Rect::centeredOn(center, {width, height}), visible, controlsAbovePhone);
}
