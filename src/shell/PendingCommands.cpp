// Commands that the shell wires up but that belong to features built elsewhere. Each
// feature replaces its definition here with its own.
#include "shell/AppDelegate.h"

// The capture road (src/capture/CaptureRoad.cpp) grabs the phone's screen area.
void AppDelegate::capture() {}
