#include "shell/WindowDrag.h"

#include <cmath>

void WindowDrag::begin(QWidget* window, QPointF globalPointer) {
    m_window = window;
    m_startPosition = window->pos();
    m_startPointer = globalPointer;
}

bool WindowDrag::moveTo(QPointF globalPointer) {
    if (!m_window) return false;
    const QPointF delta = globalPointer - m_startPointer;
    m_window->move(m_startPosition +
                   QPoint(static_cast<int>(std::round(delta.x())), static_cast<int>(std::round(delta.y()))));
    return true;
}
