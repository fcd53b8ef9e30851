#pragma once
// The window server's list of on-screen windows, front-most first. Main thread only.
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct WindowInfo {
    // Layers: 0 for ordinary application windows; everything else is on another layer.
    static constexpr int LAYER_DESKTOP = -2;
    static constexpr int LAYER_BELOW = -1;
    static constexpr int LAYER_NORMAL = 0;
    static constexpr int LAYER_ABOVE = 3;
    static constexpr int LAYER_DOCK = 20;
    static constexpr int LAYER_POPUP = 101;

    std::uint32_t number = 0;             // the X window id of the application's window
    // From _NET_WM_PID, else from the X server (X-Resource) for a client on this machine;
    // none for a remote client, or where the server cannot tell.
    std::optional<std::int32_t> ownerPid;
    QString ownerName;                    // the class part of WM_CLASS; empty when the window has none
    int layer = LAYER_NORMAL;
    QRect pixelBounds; // the window with its manager's frame, X pixels, origin top left of the root
    QRectF bounds;     // the same in points, converted on the screen it lies on (ScreenPixels.h)
};

class WindowList {
  public:
    virtual ~WindowList() = default;
    // Every window now on screen (mapped and not hidden), front-most first; none when
    // there is no window server to ask. With excludeDesktopElements the desktop
    // background windows are left out.
    virtual std::optional<std::vector<WindowInfo>>
    onScreenWindows(bool excludeDesktopElements = false) const = 0;
};

// Whether `window` is one of this program's: its process is `ownPid`, or its number is
// one of `ownWindowNumbers`. A window whose process is unknown is another program's
// unless its number is ours.
inline bool isOwnWindow(const WindowInfo& window, std::int64_t ownPid,
                        const std::set<std::uint32_t>& ownWindowNumbers) {
    return (window.ownerPid && *window.ownerPid == ownPid) || ownWindowNumbers.count(window.number) > 0;
}

// The X window ids of this program's top-level windows that exist on the X server;
// empty off X11.
std::set<std::uint32_t> ownTopLevelWindowNumbers();

// The list of this session: X11 when the app runs on xcb, else one that gives none.
std::unique_ptr<WindowList> createWindowList();
