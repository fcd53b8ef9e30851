#pragma once
// Window-manager hints that Qt does not offer, and keeping our windows reachable.
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The window manager's frame around a window's contents, per side (_NET_FRAME_EXTENTS).
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The contents rectangle nearest to `client` whose frame (`client` grown by `extents`) lies
// within `area`. A window that may be smaller, down to `smallest`, gives up what does not
// fit; without `smallest` it keeps its size. A frame larger than the area even so keeps its
// top left corner in, so the title bar stays where the pointer can take it.
QRect clientWithinArea(const QRect& client, const FrameExtents& extents, const QRect& area,
                       const QSize& smallest = QSize());

// The frame the window manager is expected to put around a new decorated window on
// `screen`, in that screen's points: the one it last put around a window of ours, else a
// guess as large as the common title bars. None off X11, where nothing is put around.
FrameExtents expectedFrameExtents(const QScreen* screen);

// Keeps a top-level window, frame included, within the available area of its screen, so
// that it can always be moved and its buttons reached: each time the window manager has
// mapped it (and so set its frame), a window that sticks out is moved in, and a resizable
// one larger than the area is made smaller. Frameless windows place themselves and are
// left alone. Does nothing off X11. Call before or after showing; asking again is harmless.
void keepWithinScreen(QWidget* window);

// Puts a top-level window on every desktop (_NET_WM_STATE_STICKY and desktop
// 0xFFFFFFFF). Does nothing off X11. Call after the window is shown or created.
void setOnAllDesktops(QWidget* window);

// Asks compositors not to draw a shadow around a top-level window, which they would also
// draw under its see-through parts: _COMPTON_SHADOW = 0 on the window and on the window
// manager's frame around it, and _NET_WM_WINDOW_OPACITY set (to opaque) after mapping, on
// which a compositor that draws shadows only for windows without an alpha channel looks
// at the window again. Asks again each time the window has been mapped, as each map gets
// a new frame, and a few times in the second after. Does nothing off X11. Call once the window has a native
// window.
void setNoCompositorShadow(QWidget* window);
