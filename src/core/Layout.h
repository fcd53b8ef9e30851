#pragma once
// The frame window's layout constants and the build flag, fixed for the whole run.
// Lengths are in points (Qt logical pixels).

// Bezel around the phone's screen area on every side: the screen area is the phone
// view's bounds inset by BEZEL.
inline constexpr double BEZEL = 12;
// Height of the control bar.
inline constexpr double BAR_H = 104;
// Vertical gap between the phone and the control bar.
inline constexpr double GAP = 10;
// Smallest frame window width: the bar's 280-point button row plus 4 on each side.
inline constexpr double MIN_WIDTH = 288;
// Height of everything in the frame window but the screen area, with the bar on either
// side: 2 * BEZEL + GAP + BAR_H.
inline constexpr double FRAME_CHROME_H = 2 * BEZEL + GAP + BAR_H;

// When true the application menu also offers the face-blur command: the build's
// SHOW_UNPROVEN_FEATURES option, off by default.
inline constexpr bool SHOW_UNPROVEN_FEATURES = CASELUME_SHOW_UNPROVEN_FEATURES;
