#pragma once
// A window list that holds what the test puts in it, front-most first.
#include "platform/WindowList.h"

#include <cmath>

class FakeWindowList : public WindowList {
  public:
    std::optional<std::vector<WindowInfo>>
    onScreenWindows(bool excludeDesktopElements = false) const override {
        ++queries;
        if (!available) return std::nullopt;
        std::vector<WindowInfo> list;
        for (const WindowInfo& window : windows)
            if (!excludeDesktopElements || window.layer != WindowInfo::LAYER_DESKTOP) list.push_back(window);
        return list;
    }

    // A window of another process on layer 0 with these bounds (points and X pixels alike).
    static WindowInfo window(std::uint32_t number, const QRectF& bounds, const QString& ownerName = QString(),
                             std::int32_t ownerPid = 4242, int layer = WindowInfo::LAYER_NORMAL) {
        WindowInfo info;
        info.number = number;
        info.ownerPid = ownerPid;
        info.ownerName = ownerName;
        info.layer = layer;
        info.bounds = bounds;
        info.pixelBounds = QRect(int(std::round(bounds.x())), int(std::round(bounds.y())),
                                 int(std::round(bounds.width())), int(std::round(bounds.height())));
        return info;
    }

    std::vector<WindowInfo> windows;
    bool available = true;
    mutable int queries = 0;
};
