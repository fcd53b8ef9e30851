#pragma once
// Reading pixels of the X screen. Everything is in X pixels of the root window,
// origin top left.
#include <QImage>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <variant>

// The area `region` of the screen as an opaque image of exactly region's size. Parts
// of the area beyond the root window are black. An error when no part of the area
// lies on the root, or the screen's pixel format is not one of 32 bits per pixel.
std::variant<QImage, QString> grabRegion(xcb_connection_t* connection, xcb_screen_t* screen,
                                         const QRect& region);

// The on-screen rectangle of the top-level window that holds `window`, including the
// window manager's frame: the manager's own parent window when it reparents, else the
// window widened by its _NET_FRAME_EXTENTS. An error for a window that does not
// exist or is not mapped.
std::variant<QRect, QString> windowFrame(xcb_connection_t* connection, xcb_screen_t* screen,
                                         xcb_window_t window);
