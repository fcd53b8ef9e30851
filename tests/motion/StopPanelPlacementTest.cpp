#include "motion/StopPanelPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(StopPanelPlacementTest, OriginRows) {
    struct Row {
        const char* name;
        QRectF frame, visible; // origin bottom left, y up
        QPointF origin;
    };
    const QRectF screen(0, 0, 1440, 875);
    const Row rows[] = {
        {"centred 8 points under the window", {500, 300, 400, 500}, screen, {605, 252}},
        {"near the bottom: 8 points above the window", {500, 20, 400, 500}, screen, {605, 528}},
        {"above, but never higher than 40 below the visible top", {500, 20, 400, 850}, screen, {605, 835}},
        {"visible bottom equal to y keeps it below", {500, 300, 400, 500}, {0, 252, 1440, 800}, {605, 252}},
        {"pushed inside the left edge", {-150, 300, 200, 500}, screen, {0, 252}},
        {"pushed inside the right edge", {1300, 300, 200, 500}, screen, {1250, 252}},
        {"narrower than the panel: the left edge", {0, 300, 100, 500}, {10, 0, 150, 875}, {10, 252}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stopPanelOrigin(row.frame, row.visible), row.origin);
    }
}

TEST(StopPanelPlacementTest, QtGeometryAndNeverOverTheRecordedArea) {
    const QRectF visible(0, 0, 1440, 875); // Qt: origin top left, y down
    // Below the window: its top 8 points under the window's bottom.
    EXPECT_EQ(stopPanelGeometry({500, 100, 400, 500}, visible, {512, 112, 376, 380}), QRectF(605, 608, 190, 40));
    // Near the bottom: above the window.
    EXPECT_EQ(stopPanelGeometry({500, 360, 400, 500}, visible, {512, 372, 376, 380}), QRectF(605, 312, 190, 40));
    // A window as tall as the screen would put the panel over the phone's screen: beside it.
    EXPECT_EQ(stopPanelGeometry({500, 0, 400, 875}, visible, {512, 12, 376, 750}), QRectF(908, 417.5, 190, 40));
    EXPECT_EQ(stopPanelGeometry({1100, 0, 340, 875}, visible, {1112, 12, 316, 750}), QRectF(902, 417.5, 190, 40));
}

} // namespace
