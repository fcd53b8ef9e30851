// Fit to Window Underneath, Snap Frame to Front Window and Balance Frame.
#include "capture/FrameFitting.h"
#include "capture/ScreenAreas.h"
#include "core/ScreenCoordinates.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>

// Collects the live values for the free function of the same name. A missing window, window list
// or screen and a failed listing all give none, so smartFit() shows one message for them and for a
// search without a match.
std::optional<FitTarget> AppDelegate::bestWindowUnderPhone() const {
    if (!window || !platform_.windowList || QGuiApplication::screens().isEmpty()) return std::nullopt;
    const std::optional<std::vector<WindowInfo>> windows =
        platform_.windowList->onScreenWindows(/*excludeDesktopElements=*/true);
    if (!windows) return std::nullopt;
    return ::bestWindowUnderPhone(*windows, QCoreApplication::applicationPid(), globalFrame(window),
                                  globalSpaceHeight(), screenRatio());
}

void AppDelegate::smartFit() {
    if (!window) return;
    const std::optional<FitTarget> target = bestWindowUnderPhone();
    if (!target) {
        flash(NO_WINDOW_UNDERNEATH_MESSAGE);
        return;
    }
    // smartFitFrame() computes a frame with the bar below, so the flag has to agree with it before
    // the frame is set.
    controlsAbovePhone = false;
    setWindowFrame(smartFitFrame(target->rect, currentScreenAreas(), visibleFrame(), screenRatio()), true);
    flash(fitMessage(target->ownerName));
}

void AppDelegate::snapFrameToFrontWindow() {
    if (!window) return;
    const std::optional<FrontWindowInfo> front = frontWindowInfo();
    if (!front) {
        flash(NO_WINDOW_TO_SNAP_MESSAGE);
        return;
    }
    // Still in top-left coordinates: snapFrame() does the flip itself, using the height passed
    // next to it.
    const Rect bounds{front->bounds.x(), front->bounds.y(), front->bounds.width(), front->bounds.height()};
    setWindowFrame(snapFrame(bounds, globalSpaceHeight(), currentScreenAreas(), visibleFrame(), screenRatio(),
                             controlsAbovePhone),
                   false);
    flash(SNAPPED_MESSAGE);
}

// Needs no target window, just the visible area; without that area it leaves the frame alone and
// shows no message.
void AppDelegate::balanceFrame() {
    const std::optional<Rect> visible = visibleFrame();
    if (!window || !visible) return;
    setWindowFrame(balancedFrame(*visible, screenRatio(), controlsAbovePhone), false);
    flash(BALANCED_MESSAGE);
}
