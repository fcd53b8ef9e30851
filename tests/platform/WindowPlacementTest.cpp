/*
 * Checks, with plain rectangles and no display, how a window's contents are moved, and if allowed
 * shrunk, until the contents plus the manager's frame fit a screen area.
 */
#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, TheWholeFrameIsMovedIntoTheArea) {
    const QRect area(0, 0, 1920, 1080);
    // The third number is the title bar above the contents: a client asked for at y 0 ends at y
    // 20, and at the right edge 1920 - 1 - 400 gives x 1519.
    const FrameExtents openbox{1, 1, 20, 1};
    struct Row {
        const char* name;
        QRect client;
        FrameExtents extents;
        QRect want;
        QSize smallest = {}; // none: the window keeps its size
    };
    // A smallest size lets a window shrink: 1200 rows become 1080 - 20 - 1 = 1059. In the last row
    // the minimum of 1100 wins over fitting, while the width still drops to 1918.
    const Row rows[] = {
        {"inside stays", {100, 100, 400, 300}, openbox, {100, 100, 400, 300}},
        {"title bar above the top", {300, 0, 400, 300}, openbox, {300, 20, 400, 300}},
        {"past the bottom right", {1700, 900, 400, 300}, openbox, {1519, 779, 400, 300}},
        {"past the left", {-50, 500, 400, 300}, openbox, {1, 500, 400, 300}},
        {"no frame: only the contents count", {300, 0, 400, 300}, {}, {300, 0, 400, 300}},
        {"taller than the area keeps the title bar in", {300, 500, 400, 1200}, openbox, {300, 20, 400, 1200}},
        {"wider than the area keeps the left edge in", {100, 100, 2000, 300}, openbox, {1, 100, 2000, 300}},
        {"a resizable window taller than the area gives way",
         {300, 500, 400, 1200},
         openbox,
         {300, 20, 400, 1059},
         {200, 150}},
        {"a resizable window that fits keeps its size",
         {1700, 900, 400, 300},
         openbox,
         {1519, 779, 400, 300},
         {200, 150}},
        {"never below its smallest size", {-50, 500, 2000, 1200}, openbox, {1, 20, 1918, 1100}, {200, 1100}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(clientWithinArea(row.client, row.extents, area, row.smallest), row.want) << row.name;

    // An area that does not start at the origin, as below a top panel on a second screen.
    EXPECT_EQ(clientWithinArea({1920, 0, 400, 300}, openbox, {1920, 32, 1920, 1048}),
              QRect(1921, 52, 400, 300));
}

} // namespace
