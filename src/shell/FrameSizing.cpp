#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "shell/AppDelegate.h"
#include "shell/FrameGeometry.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QPropertyAnimation>

double AppDelegate::portraitRatio() const {
    return ::portraitRatio(style.model);
}

double AppDelegate::screenRatio() const {
    return ::screenRatio(portraitRatio(), isLandscape);
}

std::optional<Rect> AppDelegate::visibleFrame() const {
    return ::visibleFrame(screenOf(window.get()));
}

double AppDelegate::clampedWindowWidth(double proposedWidth) const {
    return ::clampedWindowWidth(proposedWidth, screenRatio(), visibleFrame());
}

Rect AppDelegate::frameWithControlsVisible(const Rect& frame) const {
    return ::frameWithControlsVisible(frame, visibleFrame(), controlsAbovePhone);
}

Rect AppDelegate::phoneScreenArea() const {
    if (!phoneView) return {};
    return phoneView->screenRect();
}

void AppDelegate::finishFrameAnimation() {
    if (!window) return;
    // Jumping to the end sets the animation's target frame and deletes it.
    for (QPropertyAnimation* running : window->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
        running->setCurrentTime(running->totalDuration());
}

void AppDelegate::setWindowFrame(const Rect& frame, bool animated, std::function<void()> placed) {
    if (!window) return;
    finishFrameAnimation();
    if (!animated) {
        setGlobalFrame(window.get(), frame);
        layoutViews();
        if (placed) placed();
        return;
    }
    auto* animation = new QPropertyAnimation(window.get(), "geometry", window.get());
    animation->setDuration(200);
    animation->setStartValue(window->geometry());
    animation->setEndValue(toQtWindowRect(frame, globalSpaceHeight()));
    connect(animation, &QPropertyAnimation::valueChanged, this, [this] { layoutViews(); });
    // Every step lays the views out and so rewrites the size label: a message waits for the end.
    connect(animation, &QPropertyAnimation::finished, this, [this, placed = std::move(placed)] {
        layoutViews();
        if (placed) placed();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppDelegate::resizeWindow(double widthDelta) {
    if (!window || geometryLocked()) return;
    finishFrameAnimation();
    setWindowFrame(resizedFrame(globalFrame(window.get()), widthDelta, screenRatio(), visibleFrame(),
                                controlsAbovePhone),
                   false);
}

void AppDelegate::makeSmaller() {
    resizeWindow(-40);
}

void AppDelegate::makeLarger() {
    resizeWindow(40);
}

void AppDelegate::rotatePhone() {
    if (!window || geometryLocked()) return;
    finishFrameAnimation();
    const Rect frame = globalFrame(window.get());
    const Rect screenArea = phoneScreenArea();
    isLandscape = !isLandscape;
    setWindowFrame(rotatedFrame(frame, screenArea, screenRatio(), visibleFrame(), controlsAbovePhone), true);
}

void AppDelegate::resetDefaultSize() {
    const std::optional<Rect> visible = visibleFrame();
    if (!window || !visible || geometryLocked()) return;
    finishFrameAnimation();
    controlsAbovePhone = false;
    if (const std::optional<Rect> frame = resetFrame(portraitRatio(), isLandscape, visible))
        setWindowFrame(*frame, false);
    flash(QStringLiteral("Default size restored"));
}

void AppDelegate::resizeWindowForCurrentRatio() {
    if (!window || geometryLocked()) return;
    finishFrameAnimation();
    setWindowFrame(refitFrame(globalFrame(window.get()), phoneScreenArea().width, screenRatio(),
                              visibleFrame(), controlsAbovePhone),
                   false);
}

void AppDelegate::resizeWindow(const EdgeDrag& drag, Point pointer) {
    if (!window || geometryLocked()) return;
    finishFrameAnimation();
    setWindowFrame(edgeDragFrame(drag, pointer, screenRatio(), visibleFrame(), controlsAbovePhone), false);
}
