#pragma once
// Reading pixels of the X screen and of windows. Everything is in X pixels, origin top
// left: of the root window for areas, of the picture for offsets.
#include "screencapture/Geometry.h"
#include "screencapture/Image.h"

#include <xcb/xcb.h>

#include <string>
#include <variant>

// A picture of `size` of which only `image` was read, lying at `offset`; the rest is
// opaque black. Only what was read is held in memory.
struct Grab {
    Size size;
    Image image; // opaque, or with real alpha (premultiplied) where image.hasAlpha()
    Point offset;
};

// The area `region` of the screen, opaque, as a picture of exactly region's size: parts
// of the area beyond the root window are black. An error when no part of the area lies
// on the root, or the screen's pixel format is not one of 32 bits per pixel.
std::variant<Grab, std::string> grabRegion(xcb_connection_t* connection, xcb_screen_t* screen,
                                           const Rect& region);

// The top-level window that holds `window`, with the window manager's frame: the
// manager's own parent window when it reparents, else the window widened by its
// _NET_FRAME_EXTENTS. Read from the window's own storage through the Composite
// extension, so nothing that overlaps it shows and parts off the screen are there too;
// without the extension, its part on the screen is read off the root. `screenNumber`
// is the display's screen that `screen` is. An error for a window that does not exist
// or is not mapped.
std::variant<Grab, std::string> grabWindow(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber,
                                           xcb_window_t window);
