#pragma once
// Window-manager hints that Qt does not offer.
class QWidget;

// Puts a top-level window on every desktop (_NET_WM_STATE_STICKY and desktop
// 0xFFFFFFFF). Does nothing off X11. Call after the window is shown or created.
void setOnAllDesktops(QWidget* window);

// Asks compositors not to draw a shadow around a top-level window (_COMPTON_SHADOW = 0,
// honoured by picom and its forks; the window type stays Qt's). Does nothing off X11.
// Call once the window has a native window (after winId() or show()).
void setNoCompositorShadow(QWidget* window);
