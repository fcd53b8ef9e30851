#pragma once
// Which window "the front window" is: the front-most ordinary window of another
// program. Pure over a list of window records, front to back.
#include "platform/WindowList.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

struct FrontWindowInfo {
    std::uint32_t id = 0;
    QRectF bounds; // as WindowInfo::bounds: points, origin top left of the first screen, y down

    friend bool operator==(const FrontWindowInfo&, const FrontWindowInfo&) = default;
};

// Windows narrower or lower than this, in points, or exactly this size, never count.
inline constexpr double FRONT_WINDOW_MIN_SIZE = 40;

// The first window in `frontToBack` (the window list's on-screen windows) that is on
// layer 0, is another program's (not isOwnWindow; `ownWindowNumbers` are our top-level
// X windows), has a window number and is more than 40 x 40 points.
std::optional<FrontWindowInfo> frontWindowInfo(const std::vector<WindowInfo>& frontToBack, qint64 ownPid,
                                               const std::set<std::uint32_t>& ownWindowNumbers = {});
