#include "shell/WindowDrag.h"

#include <cmath>

void WindowDrag::begin(QWidget* window, QPointF globalPointer) {
    window_ = window;
    startPosition_ = window->pos();
    startPointer_ = globalPointer;
}

bool WindowDrag::moveTo(QPointF globalPointer) {
    if (!window_) return false;
    const QPointF delta = globalPointer - startPointer_;
    window_->move(startPosition_ +
                  QPoint(static_cast<int>(std::round(delta.x())), static_cast<int>(std::round(delta.y()))));
    return true;
}
