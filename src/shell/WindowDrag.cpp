#include "shell/WindowDrag.h"

#include <cmath>

void WindowDrag::begin(QWidget* window, QPointF globalPointer) {
    window_ = window;
    grip_ = window->mapFromGlobal(globalPointer);
    size_ = window->size();
}

bool WindowDrag::moveTo(QPointF globalPointer) {
    if (!window_) return false;
    const QPointF position = globalPointer - grip_;
    // With the size in points it had at the press: after a move onto a screen of another
    // scale, Qt's own idea of the size can trail a step.
    window_->setGeometry(static_cast<int>(std::round(position.x())), static_cast<int>(std::round(position.y())),
                         size_.width(), size_.height());
    return true;
}
