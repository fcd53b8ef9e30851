#pragma once
// The window list read over xcb: _NET_CLIENT_LIST_STACKING of the window manager, or
// the root's children when no manager keeps that list.
#include "platform/WindowList.h"

#include <xcb/xcb.h>

class X11WindowList : public WindowList {
  public:
    // `connection` must outlive this object.
    explicit X11WindowList(xcb_connection_t* connection);
    std::optional<std::vector<WindowInfo>>
    onScreenWindows(bool excludeDesktopElements = false) const override;

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};
