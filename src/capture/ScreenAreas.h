#pragma once
// The system's screens and windows as the frame fitting and the capture road read them.
#include "capture/FrameFitting.h"
#include "capture/FrontWindow.h"

#include <vector>

// Every screen's frame and visible frame in global bottom-left points, in the system's
// screen order.
std::vector<ScreenArea> currentScreenAreas();

// The front-most ordinary window of another program now; none without one or without
// a window list.
std::optional<FrontWindowInfo> queryFrontWindow(const WindowList* windowList);
