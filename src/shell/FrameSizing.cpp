/*
 * Carries out the window's sizing commands. Each command gives up while the geometry is locked,
 * ends a running animation, computes a frame from the current state and passes it to placeFrame.
 * That sets the frame at once or glides to it, laying the views out along the way. placeFrame does
 * not check the lock itself, so its callers must.
 */
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "shell/FrameGeometry.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QPropertyAnimation>

double FrameWindowController::portraitRatio() const {
    // The leading :: picks the free function; without it the name would find this member.
    return ::portraitRatio(style_.model);
}

double FrameWindowController::screenRatio() const {
    return ::screenRatio(portraitRatio(), isLandscape_);
}

std::optional<Rect> FrameWindowController::visibleFrame() const {
    return ::visibleFrame(screenOf(window_.get()));
}

Rect FrameWindowController::phoneScreenArea() const {
    if (!phoneView_) return {};
    return phoneView_->screenRect();
}

void FrameWindowController::finishFrameAnimation() {
    if (!window_) return;
    // Jumping to the end sets the animation's target frame and deletes it.
    for (QPropertyAnimation* running : window_->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
        running->setCurrentTime(running->totalDuration());
}

void FrameWindowController::placeFrame(const Rect& frame, bool animated, std::function<void()> placed) {
    if (!window_) return;
    // An animation left running would keep writing its own geometry over the new frame.
    finishFrameAnimation();
    if (!animated) {
        setGlobalFrame(window_.get(), frame);
        layoutViews();
        if (placed) placed();
        return;
    }
    auto* animation = new QPropertyAnimation(window_.get(), "geometry", window_.get());
    animation->setDuration(200);
    animation->setStartValue(window_->geometry());
    // The geometry property is in Qt's window coordinates, so the frame is converted first.
    animation->setEndValue(toQtWindowRect(frame, globalSpaceHeight()));
    connect(animation, &QPropertyAnimation::valueChanged, this, [this] { layoutViews(); });
    // Every step lays the views out and so rewrites the size label: a message waits for the end.
    connect(animation, &QPropertyAnimation::finished, this, [this, placed = std::move(placed)] {
        layoutViews();
        if (placed) placed();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FrameWindowController::resizeWindow(double widthDelta) {
    if (!window_ || geometryLocked()) return;
    // Must come before globalFrame: in mid-turn that would return a passing width, and the step
    // would be added to it.
    finishFrameAnimation();
    placeFrame(resizedFrame(globalFrame(window_.get()), widthDelta, screenRatio(), visibleFrame(), barAbove_),
               false);
}

void FrameWindowController::makeSmaller() {
    resizeWindow(-40);
}

void FrameWindowController::makeLarger() {
    resizeWindow(40);
}

void FrameWindowController::rotatePhone() {
    if (!window_ || geometryLocked()) return;
    finishFrameAnimation();
    const Rect frame = globalFrame(window_.get());
    const Rect screenArea = phoneScreenArea();
    // Flipped after the old frame and screen area are read and before screenRatio() is called,
    // which then returns the turned ratio.
    isLandscape_ = !isLandscape_;
    placeFrame(rotatedFrame(frame, screenArea, screenRatio(), visibleFrame(), barAbove_), true);
}

void FrameWindowController::resetDefaultSize() {
    const std::optional<Rect> visible = visibleFrame();
    if (!window_ || !visible || geometryLocked()) return;
    finishFrameAnimation();
    // resetFrame computes for a bar below, so the stored side has to agree before the frame is
    // placed.
    barAbove_ = false;
    if (const std::optional<Rect> frame = resetFrame(portraitRatio(), isLandscape_, visible))
        placeFrame(*frame, false);
    // Comes after the placing, since laying the views out rewrites the size label.
    flash(QStringLiteral("Default size restored"));
}

void FrameWindowController::resizeWindowForCurrentRatio() {
    if (!window_ || geometryLocked()) return;
    finishFrameAnimation();
    // screenRatio() reads the model from style_, so a new model must be stored there before this
    // call.
    placeFrame(refitFrame(globalFrame(window_.get()), phoneScreenArea().width, screenRatio(), visibleFrame(),
                          barAbove_),
               false);
}

void FrameWindowController::resizeWindow(const EdgeDrag& drag, Point pointer) {
    if (!window_ || geometryLocked()) return;
    finishFrameAnimation();
    // Not animated, so the window keeps up with the pointer; the frame comes from the drag's
    // start, and repeated calls add up no error.
    placeFrame(edgeDragFrame(drag, pointer, screenRatio(), visibleFrame(), barAbove_), false);
}
