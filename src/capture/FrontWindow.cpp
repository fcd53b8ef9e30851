/*
 * Scans the records front to back and returns the first that passes the filters, so list order
 * decides.
 */
#include "capture/FrontWindow.h"

std::optional<FrontWindowInfo> frontWindowInfo(const std::vector<WindowInfo>& frontToBack, qint64 ownPid,
                                               const std::set<std::uint32_t>& ownWindowNumbers) {
    for (const WindowInfo& window : frontToBack) {
        if (isOwnWindow(window, ownPid, ownWindowNumbers) || window.layer != WindowInfo::LAYER_NORMAL ||
            window.number == 0)
            continue;
        // Both sides must exceed 40: a 300 x 40 strip is skipped and the search continues.
        if (window.bounds.width() > FRONT_WINDOW_MIN_SIZE && window.bounds.height() > FRONT_WINDOW_MIN_SIZE)
            return FrontWindowInfo{window.number, window.bounds};
    }
    return std::nullopt;
}
