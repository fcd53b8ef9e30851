/*
 * Does the arithmetic of dragging out an area and placing the frame around it, without touching a
 * window or keeping state. A drag becomes a rectangle of the given proportion, which is shifted
 * from view to global coordinates; placeContentSelection() then trims it to the visible frame,
 * makes room for the control bar and adds the bezels. The boxes for the size badge and the hint
 * are worked out from text sizes the caller has measured.
 */
#include "capture/ContentSelection.h"

#include "core/FrameRule.h"
#include "core/Layout.h"
#include "core/RectIntersection.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest rectangle of proportion `ratio` inside `r`, on r's centre.
Rect largestOfRatioInside(const Rect& r, double ratio) {
    const Size size =
        r.width / r.height > ratio ? Size{r.height * ratio, r.height} : Size{r.width, r.width / ratio};
    return Rect::centeredOn(r.center(), size);
}

} // namespace

std::optional<Rect> selectionRect(Point start, Point current, double ratio) {
    const double dx = std::abs(current.x - start.x);
    const double dy = std::abs(current.y - start.y);
    // Written as a negation so that NaN is turned away along with zero, which would break the
    // divisions below.
    if (!(dx > 0) || !(dy > 0)) return std::nullopt;
    // A drag from (100, 500) to (400, 100) at ratio 0.5 spans 300 by 400; 0.75 exceeds 0.5, so the
    // result is 200 by 400, at x 100 and y 100.
    const Size size = dx / dy > ratio ? Size{dy * ratio, dy} : Size{dx, dx / ratio};
    const double x = current.x >= start.x ? start.x : start.x - size.width;
    const double y = current.y >= start.y ? start.y : start.y - size.height;
    return Rect{x, y, size.width, size.height};
}

Point clampedToBounds(Point p, const Rect& bounds) {
    return {std::clamp(p.x, bounds.minX(), bounds.maxX()), std::clamp(p.y, bounds.minY(), bounds.maxY())};
}

bool isLargeEnoughSelection(const Rect& selection) {
    return selection.width >= MIN_SELECTION_SIDE && selection.height >= MIN_SELECTION_SIDE;
}

QString sizeBadgeText(const Rect& selection) {
    return QStringLiteral("%1 \u00D7 %2")
        .arg(static_cast<qint64>(std::round(selection.width)))
        .arg(static_cast<qint64>(std::round(selection.height)));
}

Rect sizeBadgeBox(const Rect& selection, Size textSize) {
    // Text 16 high in a selection whose top is at 600 puts the box at 560; in a very short
    // selection the box stays 8 above the bottom edge.
    const double y = std::max(selection.minY() + 8, selection.maxY() - textSize.height - 24);
    return {selection.midX() - textSize.width / 2 - sizeBadgeTextInset.width, y,
            textSize.width + 2 * sizeBadgeTextInset.width, textSize.height + 2 * sizeBadgeTextInset.height};
}

Rect hintBox(const Rect& bounds, Size textSize) {
    return {bounds.midX() - textSize.width / 2 - hintTextInset.width, bounds.maxY() - textSize.height - 36,
            textSize.width + 2 * hintTextInset.width, textSize.height + 2 * hintTextInset.height};
}

Rect selectionOnScreen(const Rect& viewRect, const Rect& screenFrame) {
    return {screenFrame.x + viewRect.x, screenFrame.y + viewRect.y, viewRect.width, viewRect.height};
}

ContentPlacement placeContentSelection(const Rect& selection, const Rect& visible, double screenRatio) {
    using Outcome = ContentPlacement::Outcome;
    const std::optional<Rect> clipped = intersection(selection, visible);
    if (!clipped) return {Outcome::outsideScreen, {}, false};
    const bool wasClipped = *clipped != selection;
    // A clipped selection has lost the phone screen's proportions; the frame can only
    // show the part of it that keeps them.
    Rect r = wasClipped ? largestOfRatioInside(*clipped, screenRatio) : *clipped;

    const double minScreenWidth = MIN_WIDTH - 2 * BEZEL;
    if (r.width < minScreenWidth) return {Outcome::tooNarrow, {}, false};

    const double chrome = BAR_H + GAP + BEZEL;
    const double below = r.minY() - visible.minY();
    const double above = visible.maxY() - r.maxY();
    bool controlsAbovePhone = chrome > below && above >= chrome;
    // Neither side has room for the bar. If chrome were 100 with 40 below and 70 above, the height
    // would lose 30 and the bar would go above. When that makes the screen too narrow, the size
    // stays and the bar is left below.
    if (chrome > std::max(below, above)) {
        const double newHeight = r.height - (chrome - std::max(below, above));
        const double newWidth = newHeight * screenRatio;
        if (newWidth >= minScreenWidth) {
            r = Rect::centeredOn(r.center(), {newWidth, newHeight});
            controlsAbovePhone = above > below;
        }
    }

    Rect screenArea = r;
    if (wasClipped) {
        const double width = clampedWindowWidth(r.width + 2 * BEZEL, screenRatio, visible) - 2 * BEZEL;
        screenArea = Rect::centeredOn(r.center(), {width, width / screenRatio});
    }
    // y grows upward, so a bar below the phone lowers the frame's origin by the gap and the bar's
    // height; with the bar above, the origin is one bezel under the screen area.
    const Rect frame{screenArea.minX() - BEZEL,
                     controlsAbovePhone ? screenArea.minY() - BEZEL : screenArea.minY() - BEZEL - GAP - BAR_H,
                     screenArea.width + 2 * BEZEL, screenArea.height + FRAME_CHROME_H};
    return {Outcome::placed, frameWithControlsVisible(frame, visible, controlsAbovePhone),
            controlsAbovePhone};
}

QString contentPlacementMessage(ContentPlacement::Outcome outcome) {
    switch (outcome) {
    case ContentPlacement::Outcome::placed:
        return QStringLiteral("Content selected \u2713");
    case ContentPlacement::Outcome::outsideScreen:
        return QStringLiteral("Selection was outside the screen");
    case ContentPlacement::Outcome::tooNarrow:
        return QStringLiteral("Select a larger content area");
    }
    // The switch covers each outcome, so only a value outside the enum gets here.
    return {};
}
