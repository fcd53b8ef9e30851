/*
 * Turns sizing commands into a proposed width and a centre, from which frameForWidth derives the
 * frame. An edge drag instead picks its width from the grabbed edges, pins the opposite ones and
 * ends in frameWithControlsVisible. Nothing is kept between calls, so the caller passes in the
 * ratio, the visible frame and the bar's side where they matter. y grows upward.
 */
#include "shell/FrameGeometry.h"

#include "core/Layout.h"

#include <algorithm>
#include <cmath>

Rect resizedFrame(const Rect& frame, double widthDelta, double screenRatio,
                  const std::optional<Rect>& visible, bool controlsAbovePhone) {
    return frameForWidth(frame.width + widthDelta, frame.center(), screenRatio, visible, controlsAbovePhone);
}

Rect rotatedFrame(const Rect& frame, const Rect& screenArea, double turnedScreenRatio,
                  const std::optional<Rect>& visible, bool controlsAbovePhone) {
    // The old height becomes the new width, with a bezel on either side: a 300 by 650 screen area
    // proposes 650 + 2 * BEZEL.
    return frameForWidth(screenArea.height + 2 * BEZEL, frame.center(), turnedScreenRatio, visible,
                         controlsAbovePhone);
}

Rect refitFrame(const Rect& frame, double screenAreaWidth, double screenRatio,
                const std::optional<Rect>& visible, bool controlsAbovePhone) {
    return frameForWidth(screenAreaWidth + 2 * BEZEL, frame.center(), screenRatio, visible,
                         controlsAbovePhone);
}

double defaultProposedWidth(double portraitRatio, bool isLandscape) {
    const double longSide = 560;
    // The ratio is width over height: at 0.5 a portrait screen area is 280 wide, a landscape one
    // 560.
    return (isLandscape ? longSide : longSide * portraitRatio) + 2 * BEZEL;
}

std::optional<Rect> resetFrame(double portraitRatio, bool isLandscape, const std::optional<Rect>& visible) {
    if (!visible) return std::nullopt;
    return frameForWidth(defaultProposedWidth(portraitRatio, isLandscape), visible->center(),
                         screenRatio(portraitRatio, isLandscape), visible, false);
}

Rect defaultFrame(double portraitRatio, const std::optional<Rect>& visible) {
    if (const auto frame = resetFrame(portraitRatio, false, visible)) return *frame;
    // Reached only when `visible` is empty, so there is no centre to place the frame on.
    const double width =
        clampedWindowWidth(defaultProposedWidth(portraitRatio, false), portraitRatio, visible);
    return {200, 200, width, frameHeightForWidth(width, portraitRatio)};
}

Rect edgeDragFrame(const EdgeDrag& drag, Point pointer, double screenRatio,
                   const std::optional<Rect>& visible, bool controlsAbovePhone) {
    const Rect& f0 = drag.startFrame;
    const double dx = pointer.x - drag.startPointer.x;
    const double dy = pointer.y - drag.startPointer.y;

    double chosen = f0.width;
    bool haveCandidate = false;
    const auto consider = [&](ResizeEdge edge, double candidate) {
        if (!drag.edges.testFlag(edge)) return;
        // The strict comparison lets the edge considered earlier win a tie. From a width of 300, a
        // left edge asking for 320 beats a top edge asking for 290.
        if (!haveCandidate || std::abs(candidate - f0.width) > std::abs(chosen - f0.width))
            chosen = candidate;
        haveCandidate = true;
    };
    consider(ResizeEdge::left, f0.width - dx);
    consider(ResizeEdge::right, f0.width + dx);
    // A height becomes a width by taking off the chrome, scaling by the ratio and adding the
    // bezels: at ratio 0.5, dragging the top edge 40 points up adds 20.
    consider(ResizeEdge::top, (f0.height + dy - FRAME_CHROME_H) * screenRatio + 2 * BEZEL);
    consider(ResizeEdge::bottom, (f0.height - dy - FRAME_CHROME_H) * screenRatio + 2 * BEZEL);

    const double width = clampedWindowWidth(chosen, screenRatio, visible);
    const double height = frameHeightForWidth(width, screenRatio);
    Rect r = Rect::centeredOn(f0.center(), {width, height});
    // Pinning uses the clamped width, so the opposite edge holds even where the limit cuts the
    // drag short.
    if (drag.edges.testFlag(ResizeEdge::left))
        r.x = f0.maxX() - width;
    else if (drag.edges.testFlag(ResizeEdge::right))
        r.x = f0.minX();
    if (drag.edges.testFlag(ResizeEdge::bottom))
        r.y = f0.maxY() - height;
    else if (drag.edges.testFlag(ResizeEdge::top))
        r.y = f0.minY();
    return frameWithControlsVisible(r, visible, controlsAbovePhone);
}

bool controlsAboveAfterMove(const Rect& frame, const std::optional<Rect>& visible, bool controlsAbovePhone) {
    if (!visible) return controlsAbovePhone;
    const double roomBelow = frame.minY() - visible->minY();
    const double roomAbove = visible->maxY() - frame.maxY();
    if (controlsAbovePhone) return !(roomAbove < 0 && roomBelow >= 4);
    // In a visible frame from 0 to 1000, a window from -5 to 900 sends the bar above. It returns
    // only once the room above falls below 0, so small moves do not make it flicker between sides.
    return roomBelow < 0 && roomAbove >= 4;
}
