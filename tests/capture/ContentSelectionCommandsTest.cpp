// "Select Content" on its feature over a frame window that records what it was asked,
// on the offscreen platform.
#include "capture/CaptureFixture.h"
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"
#include "core/FrameRule.h"
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"

#include "RectTestSupport.h"

#include <QTest>

namespace {

class SelectContent : public CaptureFixture {
  protected:
    void SetUp() override {
        frame.makeWindow();
        frame.visible = visibleFrame(frame.frameScreen());
        contentFitting().registerCommands(commands);
    }

    // The overlay of the open selection, once the feature has one.
    ContentSelectionView* openSelection() {
        runCommand(MenuRow::selectContent);
        return contentFitting().selectionWindow() ? contentFitting().selectionWindow()->view() : nullptr;
    }
    bool frameShown() const { return frame.window && frame.window->isVisible(); }
};

TEST_F(SelectContent, TheOverlayHidesTheFrameUntilADragPlacesIt) {
    // Landscape: a wide selection fits the offscreen screen.
    frame.ratio = screenRatio(portraitRatio(style.model), /*isLandscape=*/true);
    frame.barAbove = true;
    ContentSelectionView* view = openSelection();
    ASSERT_NE(view, nullptr);
    ContentSelectionWindow* overlay = contentFitting().selectionWindow();
    EXPECT_FALSE(frameShown());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(menuKeys.windows, std::vector<QWidget*>{overlay}) << "the menu's keys work over the overlay";

    // The menu item and the bar's button change nothing while the overlay is open.
    runCommand(MenuRow::selectContent);
    contentFitting().selectContent();
    EXPECT_EQ(contentFitting().selectionWindow(), overlay);

    // A drag from Qt (50, 350) to (750, 50): the height governs (700 / 300 is wider than
    // the landscape screen), a 300-point-high selection from the press point.
    const double ratio = frame.ratio;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 350));
    QTest::mouseMove(view, QPoint(400, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(750, 50));
    // The frame comes back in a later turn of the event loop, once the overlay is gone.
    EXPECT_EQ(contentFitting().selectionWindow(), overlay);
    EXPECT_TRUE(frame.placedFrames.empty());
    QTRY_VERIFY(contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(label(), QStringLiteral("Content selected ✓"));

    const double screenHeight = globalSpaceHeight();
    const Rect selection{50, screenHeight - 350, 300 * ratio, 300};
    // Room below the selection: the bar goes below and the phone's screen lies on it.
    EXPECT_FALSE(frame.barAbove);
    ASSERT_EQ(frame.placedFrames.size(), 1u);
    expectNear(frame.placedFrames.back(),
               {selection.x - BEZEL, selection.y - BEZEL - GAP - BAR_H, selection.width + 2 * BEZEL,
                selection.height + 2 * BEZEL + GAP + BAR_H},
               "placed frame", 1.0);
}

TEST_F(SelectContent, EscapeAndAClickCancelAndBringTheFrameBackUnchanged) {
    ContentSelectionView* view = openSelection();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(label(), QStringLiteral("Selection cancelled"));
    EXPECT_TRUE(frame.placedFrames.empty());

    view = openSelection();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QTRY_VERIFY(contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(label(), QStringLiteral("Selection cancelled"));
    EXPECT_TRUE(frame.placedFrames.empty());
}

TEST_F(SelectContent, AnOverlayClosedByTheWindowManagerStillBringsTheFrameBack) {
    ASSERT_NE(openSelection(), nullptr);
    contentFitting().selectionWindow()->close();
    QTRY_VERIFY(contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(label(), QStringLiteral("Selection cancelled"));
}

TEST_F(SelectContent, PlacementsThatFailLeaveTheFrameWhereItWas) {
    QScreen* screen = frame.frameScreen();
    const Rect visible = *visibleFrame(screen);
    struct Row {
        const char* name;
        Rect selection;
        QString message;
    };
    const std::vector<Row> rows = {
        {"entirely right of the screen",
         {visible.maxX() + 10, visible.minY(), 300, 600},
         QStringLiteral("Selection was outside the screen")},
        {"80 x 160 is narrower than a phone screen",
         {visible.minX() + 10, visible.minY() + 10, 80, 160},
         QStringLiteral("Select a larger content area")},
    };
    for (const Row& row : rows) {
        frame.window->hide();
        contentFitting().applyContentSelection(row.selection, screen);
        EXPECT_EQ(label(), row.message) << row.name;
        EXPECT_TRUE(frame.placedFrames.empty()) << row.name;
        EXPECT_TRUE(frameShown()) << row.name;
    }
}

} // namespace
