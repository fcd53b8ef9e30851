// Select Content and Fit to Window Underneath on their feature on a real X server
// (Xvfb + openbox): the real window list and the real overlay, with a frame window of the
// test's own that records where it was asked to go.
#include "capture/CaptureFixture.h"
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"
#include "core/FrameRule.h"
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "platform/WindowList.h"

#include "RectTestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include "TestSupport.h"

namespace {

class CaptureCommandsX11 : public CaptureFixture {
  protected:
    CaptureCommandsX11() {
        platform.windowList = createWindowList();
        // Undecorated, like the real frame, so that its frame is its geometry.
        frame.window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        frame.ratio = screenRatio(portraitRatio(style.model), /*isLandscape=*/false);
    }
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        frame.makeWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.window.get()));
        frame.visible = visibleFrame(frame.frameScreen());
        contentFitting().registerCommands(commands);
    }

    bool frameShown() const { return frame.window && frame.window->isVisible(); }
};

TEST_F(CaptureCommandsX11, FitMovesTheFrameOntoTheWindowUnderIt) {
    testsupport::OtherProgramWindow other(QRect(300, 100, 1000, 900));
    ASSERT_TRUE(other.isReady());

    // The frame lies partly over the other program's window, partly beside it.
    const Rect asked = fromQtRect(QRectF(1150, 150, 288, 710), globalSpaceHeight());
    setGlobalFrame(frame.window.get(), asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return globalFrame(frame.window.get()) == asked; }))
        << describe(globalFrame(frame.window.get()));

    const std::optional<FitTarget> target = contentFitting().bestWindowUnderPhone();
    ASSERT_TRUE(target);
    frame.barAbove = true;
    runCommand(MenuRow::fitToWindowUnderneath);
    EXPECT_FALSE(frame.barAbove);
    const Rect t = target->rect;
    // The frame goes onto the window and stops 14 points inside its edges or more; the
    // bar then names the window's program.
    ASSERT_EQ(frame.placedFrames.size(), 1u);
    EXPECT_EQ(label(), QStringLiteral("Fit to %1 ✓").arg(target->ownerName));
    const Rect placed = frame.placedFrames.back();
    EXPECT_NEAR(placed.midX(), t.midX(), 1) << describe(placed) << " in " << describe(t);
    EXPECT_NEAR(placed.midY(), t.midY(), 1) << describe(placed) << " in " << describe(t);
    EXPECT_NEAR(placed.height, t.height - 28, 1);
    EXPECT_GE(placed.minX(), t.minX() + 13);
    EXPECT_LE(placed.maxX(), t.maxX() - 13);
}

TEST_F(CaptureCommandsX11, ASyntheticDragSelectsContentAndPlacesTheFrame) {
    frame.barAbove = true;
    runCommand(MenuRow::selectContent);
    ContentSelectionWindow* overlay = contentFitting().selectionWindow();
    ASSERT_NE(overlay, nullptr);
    // Without a compositor the overlay shows a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(overlay));
    EXPECT_FALSE(frameShown());

    // From Qt (700, 900) to (1000, 200): the width governs (300 / 700 is narrower than
    // the phone screen), a 300-point-wide selection growing up and right.
    ContentSelectionView* view = overlay->view();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(700, 900));
    QTest::mouseMove(view, QPoint(850, 500));
    QTest::mouseMove(view, QPoint(1000, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(1000, 200));
    QTRY_VERIFY(contentFitting().selectionWindow() == nullptr);
    EXPECT_EQ(label(), QStringLiteral("Content selected ✓"));
    QTRY_VERIFY(frameShown());

    const double H = globalSpaceHeight();
    const Rect selection{700, H - 900, 300, 300 / frame.ratio};
    EXPECT_FALSE(frame.barAbove);
    ASSERT_EQ(frame.placedFrames.size(), 1u);
    expectNear(frame.placedFrames.back(),
               {selection.x - BEZEL, selection.y - BEZEL - GAP - BAR_H, selection.width + 2 * BEZEL,
                selection.height + 2 * BEZEL + GAP + BAR_H},
               "frame over the selection", 1.0);
}

} // namespace
