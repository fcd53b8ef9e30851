#pragma once
// The system's screens as the frame fitting reads them.
#include "capture/FrameFitting.h"

#include <vector>

// Every screen's frame and visible frame in global bottom-left points, in the system's
// screen order.
std::vector<ScreenArea> currentScreenAreas();
