#pragma once
// Reading pixels of the X screen and of windows. Everything is in X pixels, origin top
// left: of the root window for areas, of the picture for offsets.
#include "screencapture/Geometry.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

// Rows of pixels one after another, each as wide as the part read: 32-bit words
// 0xAARRGGBB in the machine's byte order, owned by the source that gave them.
struct Strip {
    const std::uint32_t* words = nullptr;
    int rows = 0;
};

// The pixels of a grab, handed out a strip at a time, top to bottom, so that a picture
// need not be held whole. A strip stays valid until the next call.
class PixelSource {
  public:
    virtual ~PixelSource() = default;
    // The next strip, or the one-line reason the pixels are not to be had.
    virtual std::variant<Strip, std::string> next() = 0;
};

// A picture of `size` of which only `part` is read; the rest is opaque black.
struct Grab {
    Size size;
    Rect part;
    // Whether the pixels carry real alpha, the colours premultiplied by it; without, they
    // are opaque and the top byte of each word means nothing.
    bool alpha = false;
    std::unique_ptr<PixelSource> pixels; // uses the connection it was grabbed on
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
std::variant<Grab, std::string> grabWindow(xcb_connection_t* connection, xcb_screen_t* screen,
                                           int screenNumber, xcb_window_t window);
