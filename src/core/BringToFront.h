#pragma once
#include "platform/WindowPlacement.h"

#include <QWidget>

// Shows `window` as the active window, in front of other programs' windows, with its
// window-manager frame on the screen; nothing for none.
inline void bringToFront(QWidget* window) {
    if (!window) return;
    keepWithinScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
}
