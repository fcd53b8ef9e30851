#pragma once
// Window-manager hints that Qt does not offer.
class QWidget;

// Puts a top-level window on every desktop (_NET_WM_STATE_STICKY and desktop
// 0xFFFFFFFF). Does nothing off X11. Call after the window is shown or created.
void setOnAllDesktops(QWidget* window);
