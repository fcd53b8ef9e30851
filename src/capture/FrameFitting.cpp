/*
 * Turns a target window or a visible screen area into a frame rectangle. Each of the three
 * placements works out a width and a centre and leaves the final rectangle to frameForWidth().
 * Top-left window bounds are flipped before they are matched with screens, whereas the search for
 * the window underneath flips the frame instead. Nothing is stored between calls.
 */
#include "capture/FrameFitting.h"

#include "core/FrameRule.h"
#include "core/Layout.h"
#include "core/RectIntersection.h"
#include "core/ScreenCoordinates.h"

#include <algorithm>

namespace {

// Space the fit leaves between the frame and the target's edges, both sides together.
constexpr double FIT_MARGIN = 28;

// Our own windows must be left out: the frame window overlaps itself completely and would
// otherwise win the search.
bool isOtherApplicationWindow(const WindowInfo& window, std::int64_t ownPid,
                              const std::set<std::uint32_t>& ownWindowNumbers) {
    return !isOwnWindow(window, ownPid, ownWindowNumbers) && window.layer == WindowInfo::LAYER_NORMAL;
}

} // namespace

Rect windowBounds(const WindowInfo& window) {
    return {window.bounds.x(), window.bounds.y(), window.bounds.width(), window.bounds.height()};
}

// Matches the margin smartFitFrame() takes off, so a fully visible window of exactly this size
// still has room for a frame MIN_WIDTH wide.
Size fitCandidateMinimum(double screenRatio) {
    return {MIN_WIDTH + FIT_MARGIN, frameHeightForWidth(MIN_WIDTH, screenRatio) + FIT_MARGIN};
}

std::optional<FitTarget> bestWindowUnderPhone(const std::vector<WindowInfo>& windows, std::int64_t ownPid,
                                              const Rect& frame, double firstScreenHeight,
                                              double screenRatio,
                                              const std::set<std::uint32_t>& ownWindowNumbers) {
    // Flipping the frame once puts it in the window list's coordinates; overlap areas are the same
    // in either system.
    const Rect phone = flippedRect(frame, firstScreenHeight);
    const Size minimum = fitCandidateMinimum(screenRatio);
    const WindowInfo* choice = nullptr;
    double choiceOverlap = 0;
    for (const WindowInfo& window : windows) {
        if (!isOtherApplicationWindow(window, ownPid, ownWindowNumbers)) continue;
        const Rect bounds = windowBounds(window);
        if (bounds.width < minimum.width || bounds.height < minimum.height) continue;
        const double overlap = overlapArea(bounds, phone);
        // `!choice` accepts the first candidate even at zero overlap, and the strict comparison
        // keeps the earlier one on a tie: overlaps of 0, 500 and 500 select the second window.
        if (!choice || overlap > choiceOverlap) {
            choice = &window;
            choiceOverlap = overlap;
        }
    }
    if (!choice) return std::nullopt;
    return FitTarget{flippedRect(windowBounds(*choice), firstScreenHeight),
                     choice->ownerName.isEmpty() ? QStringLiteral("Window") : choice->ownerName};
}

std::optional<ScreenArea> screenHolding(const std::vector<ScreenArea>& screens, const Rect& rect) {
    std::optional<ScreenArea> best;
    double bestArea = 0;
    for (const ScreenArea& screen : screens) {
        const double area = overlapArea(screen.frame, rect);
        // Starting from 0 with a strict comparison rules out a screen that merely touches the
        // rectangle's edge.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

Rect smartFitFrame(const Rect& target, const std::vector<ScreenArea>& screens,
                   const std::optional<Rect>& fallbackVisible, double screenRatio) {
    const std::optional<ScreenArea> screen = screenHolding(screens, target);
    std::optional<Rect> visible = fallbackVisible;
    Rect r = target;
    if (screen) {
        visible = screen->visible;
        // A target that lies entirely in a panel's strip keeps its own bounds.
        r = intersection(screen->visible, target).value_or(target);
    }
    const double widest = std::max(MIN_WIDTH, r.width - FIT_MARGIN);
    const double availableHeight = std::max(1.0, r.height - FIT_MARGIN);
    // The width at which the frame is as tall as the space allows: the chrome comes off the
    // height, the ratio turns the rest into a screen width, and both bezels are added back. The
    // smaller of this and `widest` is used, so both limits hold unless MIN_WIDTH takes over.
    const double fillingHeight =
        std::max(MIN_WIDTH, (availableHeight - FRAME_CHROME_H) * screenRatio + 2 * BEZEL);
    return frameForWidth(std::min(widest, fillingHeight), r.center(), screenRatio, visible, false);
}

// Measures and centres on the whole front window, without cutting it to the visible area as
// smartFitFrame() does.
Rect snapFrame(const Rect& frontBounds, double firstScreenHeight, const std::vector<ScreenArea>& screens,
               const std::optional<Rect>& fallbackVisible, double screenRatio, bool controlsAbovePhone) {
    const Rect front = flippedRect(frontBounds, firstScreenHeight);
    const std::optional<ScreenArea> screen = screenHolding(screens, front);
    const std::optional<Rect> visible = screen ? std::optional<Rect>(screen->visible) : fallbackVisible;
    // The bezels are not taken off the height: the frame ends up 24 points taller than
    // a window whose height decides.
    const double availableHeight = front.height - GAP - BAR_H;
    double screenWidth = front.width - 2 * BEZEL;
    // Height decides when the full width would need too tall a screen: at ratio 0.5, a width of
    // 1000 needs 2000; with 800 available the width becomes 400.
    if (screenWidth / screenRatio > availableHeight) screenWidth = availableHeight * screenRatio;
    return frameForWidth(screenWidth + 2 * BEZEL, front.center(), screenRatio, visible, controlsAbovePhone);
}

Rect balancedFrame(const Rect& visible, double screenRatio, bool controlsAbovePhone) {
    // With a visible height of 1000 and a ratio of 0.5, the phone screen is 800 high and 400 wide,
    // and the bezels are added to that width.
    const double proposedWidth = 0.8 * visible.height * screenRatio + 2 * BEZEL;
    return frameForWidth(proposedWidth, visible.center(), screenRatio, visible, controlsAbovePhone);
}

QString fitMessage(const QString& ownerName) {
    return QStringLiteral("Fit to ") + ownerName + QStringLiteral(" \u2713");
}
