#pragma once
// Where Fit to Window Underneath, Snap Frame to Front Window and Balance Frame put the
// frame window, as plain functions of plain values.
//
// Rectangles are in global points with the origin at the bottom left, y upward
// (Geometry.h), except the window list's bounds (WindowInfo::bounds, also passed on as
// the front window's bounds), which have their origin at the top left of the first
// screen, y downward; `firstScreenHeight` is the height that turns one into the other.
#include "core/Geometry.h"
#include "platform/WindowList.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// The window the fit moves the frame to: its bounds (bottom-left coordinates) and the
// application named in the message.
struct FitTarget {
    Rect rect;
    QString ownerName;
};

// A screen's full frame and its visible frame (without panels and docks).
struct ScreenArea {
    Rect frame;
    Rect visible;
};

// The smallest window the fit takes: a MIN_WIDTH frame window plus 28 points each way.
Size fitCandidateMinimum(double screenRatio);

// Of the on-screen windows (front to back), the one of another program (isOwnWindow),
// on layer 0 and at least fitCandidateMinimum in size, that overlaps `frame` (the frame
// window, bar included) most; the front-most on equal overlap, even when nothing
// overlaps. `ownWindowNumbers` are our top-level X windows.
std::optional<FitTarget> bestWindowUnderPhone(const std::vector<WindowInfo>& windows, std::int64_t ownPid,
                                              const Rect& frame, double firstScreenHeight,
                                              double screenRatio,
                                              const std::set<std::uint32_t>& ownWindowNumbers = {});

// The screen whose frame overlaps `rect` most (the earlier one on a tie); none when no
// screen overlaps it at all.
std::optional<ScreenArea> screenHolding(const std::vector<ScreenArea>& screens, const Rect& rect);

// The fitted frame, bar below: as large as fits inside the target's visible part with
// 14 points to spare on each side, centred on it, and kept visible on the target's
// screen. `fallbackVisible` (the frame window's screen) stands in when the target lies
// on no screen.
Rect smartFitFrame(const Rect& target, const std::vector<ScreenArea>& screens,
                   const std::optional<Rect>& fallbackVisible, double screenRatio);

// Window-list bounds (top-left coordinates) as a plain rectangle, coordinates unchanged.
Rect windowBounds(const WindowInfo& window);

// The snapped frame, centred on the front window (`frontBounds`, top-left coordinates)
// and kept visible on that window's screen.
Rect snapFrame(const Rect& frontBounds, double firstScreenHeight, const std::vector<ScreenArea>& screens,
               const std::optional<Rect>& fallbackVisible, double screenRatio, bool controlsAbovePhone);

// The balanced frame: a phone screen 80 % of the visible height, centred on `visible`.
Rect balancedFrame(const Rect& visible, double screenRatio, bool controlsAbovePhone);

// Status lines.
QString fitMessage(const QString& ownerName);
inline const QString NO_WINDOW_UNDERNEATH_MESSAGE = QStringLiteral("No window found underneath");
inline const QString NO_WINDOW_TO_SNAP_MESSAGE = QStringLiteral("No window to snap to");
inline const QString SNAPPED_MESSAGE = QStringLiteral("Snapped to front window \u2713");
inline const QString BALANCED_MESSAGE =
    QStringLiteral("Balanced \u2014 centered with room to breathe \u2713");
