#include "capture/FrontWindow.h"

std::optional<FrontWindowInfo> frontWindowInfo(const std::vector<WindowRecord>& frontToBack, qint64 ownPid) {
    for (const WindowRecord& window : frontToBack) {
        if (!window.onScreen || !window.ownerPid || *window.ownerPid == ownPid || window.layer != 0 ||
            window.number == 0)
            continue;
        if (window.bounds.width() > FRONT_WINDOW_MIN_SIZE && window.bounds.height() > FRONT_WINDOW_MIN_SIZE)
            return FrontWindowInfo{window.number, window.bounds};
    }
    return std::nullopt;
}
