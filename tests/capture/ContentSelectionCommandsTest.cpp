// "Select Content" through the controller, on the offscreen platform.
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "fakes/CaptureCommandsFixture.h"

#include "RectTestSupport.h"

#include <QPushButton>
#include <QTest>

namespace {

using SelectContent = CaptureCommandsFixture;

// The overlay of the open selection, once the controller has one.
ContentSelectionView* openSelection(AppDelegate& app) {
    app.contentFitting().selectContent();
    return app.contentFitting().selectionWindow() ? app.contentFitting().selectionWindow()->view() : nullptr;
}

TEST_F(SelectContent, TheOverlayHidesTheFrameUntilADragPlacesIt) {
    AppDelegate& app = start();
    app.frame().rotatePhone(); // landscape: a wide selection fits the offscreen screen
    QTest::qWait(300);
    ContentSelectionView* view = openSelection(app);
    ASSERT_NE(view, nullptr);
    ContentSelectionWindow* overlay = app.contentFitting().selectionWindow();
    EXPECT_FALSE(app.frame().window()->isVisible());
    EXPECT_TRUE(overlay->isVisible());

    // The bar's button and the menu item change nothing while the overlay is open.
    app.frame().button(FrameWindowController::BarButton::select)->click();
    app.contentFitting().selectContent();
    EXPECT_EQ(app.contentFitting().selectionWindow(), overlay);

    // A drag from Qt (50, 350) to (750, 50): the height governs (700 / 300 is wider than
    // the landscape screen), a 300-point-high selection from the press point.
    const double ratio = app.frame().screenRatio();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 350));
    QTest::mouseMove(view, QPoint(400, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(750, 50));
    // The frame comes back in a later turn of the event loop, once the overlay is gone.
    EXPECT_EQ(app.contentFitting().selectionWindow(), overlay);
    QTRY_VERIFY(app.contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(app.frame().window()->isVisible());
    EXPECT_EQ(label(), QStringLiteral("Content selected ✓"));

    const double screenHeight = globalSpaceHeight();
    const Rect selection{50, screenHeight - 350, 300 * ratio, 300};
    // Room below the selection: the bar goes below and the phone's screen lies on it.
    EXPECT_FALSE(app.frame().barAbovePhone());
    expectNear(globalFrame(app.frame().window()),
               {selection.x - BEZEL, selection.y - BEZEL - GAP - BAR_H, selection.width + 2 * BEZEL,
                selection.height + 2 * BEZEL + GAP + BAR_H},
               "placed frame", 1.0);
}

TEST_F(SelectContent, EscapeAndAClickCancelAndBringTheFrameBackUnchanged) {
    AppDelegate& app = start();
    const Rect before = globalFrame(app.frame().window());

    ContentSelectionView* view = openSelection(app);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(app.contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(app.frame().window()->isVisible());
    EXPECT_EQ(label(), QStringLiteral("Selection cancelled"));
    EXPECT_EQ(globalFrame(app.frame().window()), before);

    view = openSelection(app);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QTRY_VERIFY(app.contentFitting().selectionWindow() == nullptr);
    EXPECT_EQ(label(), QStringLiteral("Selection cancelled"));
    EXPECT_EQ(globalFrame(app.frame().window()), before);
}

TEST_F(SelectContent, AnOverlayClosedByTheWindowManagerStillBringsTheFrameBack) {
    AppDelegate& app = start();
    ASSERT_NE(openSelection(app), nullptr);
    app.contentFitting().selectionWindow()->close();
    QTRY_VERIFY(app.contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(app.frame().window()->isVisible());
    EXPECT_EQ(label(), QStringLiteral("Selection cancelled"));
}

TEST_F(SelectContent, PlacementsThatFailLeaveTheFrameWhereItWas) {
    AppDelegate& app = start();
    QScreen* screen = screenOf(app.frame().window());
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
        const Rect before = globalFrame(app.frame().window());
        app.contentFitting().applyContentSelection(row.selection, screen);
        EXPECT_EQ(label(), row.message) << row.name;
        EXPECT_EQ(globalFrame(app.frame().window()), before) << row.name;
        EXPECT_TRUE(app.frame().window()->isVisible()) << row.name;
    }
}

} // namespace
