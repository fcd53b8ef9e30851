#pragma once
#include <QWidget>

// Shows `window` as the active window, in front of other programs' windows; nothing
// for none.
inline void bringToFront(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}
