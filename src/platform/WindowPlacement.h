#pragma once
// Window-manager hints that Qt does not offer.
class QWidget;

// Puts a top-level window on every desktop (_NET_WM_STATE_STICKY and desktop
// 0xFFFFFFFF). Does nothing off X11. Call after the window is shown or created.
void setOnAllDesktops(QWidget* window);

// Asks compositors not to draw a shadow around a top-level window, which they would also
// draw under its see-through parts: _COMPTON_SHADOW = 0 on the window and on the window
// manager's frame around it, and _NET_WM_WINDOW_OPACITY set (to opaque) after mapping, on
// which a compositor that draws shadows only for windows without an alpha channel looks
// at the window again. Asks again whenever the window is exposed, as each map gets a new
// frame. Does nothing off X11. Call once the window has a native window.
void setNoCompositorShadow(QWidget* window);
