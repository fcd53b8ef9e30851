#pragma once
// One entry of the window list as the frame fitting reads it.
#include "shell/Geometry.h"

#include <QString>

#include <cstdint>

struct WindowRecord {
    std::uint32_t id = 0; // X window id
    QString ownerName;    // empty when the window names no application
    std::int64_t pid = 0; // 0 when the window names no process
    // Global points with the origin at the top left of the first screen, y downward,
    // as the window list reports them.
    Rect bounds;
    int layer = 0; // 0 for ordinary application windows
    bool onScreen = true;
};
