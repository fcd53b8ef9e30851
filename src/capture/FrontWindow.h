#pragma once
// Which window "the front window" is: the front-most ordinary window of another
// program. Pure over a list of window records, front to back.
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One top-level window as the window list reports it.
struct WindowRecord {
    std::uint32_t number = 0;             // the X window id; 0 for none
    std::optional<std::int32_t> ownerPid; // none when the window does not say
    QString ownerName;
    int layer = 0; // 0 for ordinary windows
    QRectF bounds; // with its frame, in points; global, origin top left of the first screen, y down
    bool onScreen = true;
};

struct FrontWindowInfo {
    std::uint32_t id = 0;
    QRectF bounds; // as WindowRecord::bounds

    friend bool operator==(const FrontWindowInfo&, const FrontWindowInfo&) = default;
};

// Windows narrower or lower than this, in points, or exactly this size, never count.
inline constexpr double FRONT_WINDOW_MIN_SIZE = 40;

// The first window in `frontToBack` that is on screen, on layer 0, owned by a known
// process other than `ownPid`, has a window number and is more than 40 x 40 points.
std::optional<FrontWindowInfo> frontWindowInfo(const std::vector<WindowRecord>& frontToBack, qint64 ownPid);
