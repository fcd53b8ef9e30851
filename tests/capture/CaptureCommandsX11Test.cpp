// Select Content and Fit to Window Underneath through the controller on a real X server
// (Xvfb + openbox): the real window list, the real overlay, real window frames.
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "fakes/CaptureCommandsFixture.h"
#include "platform/WindowList.h"

#include "RectTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include "TestSupport.h"

namespace {

class CaptureCommandsX11 : public CaptureCommandsFixture {
  protected:
    void preparePlatform(Platform& platform) override {
        CaptureCommandsFixture::preparePlatform(platform);
        platform.windowList = createWindowList();
    }
};

TEST_F(CaptureCommandsX11, FitMovesTheFrameOntoTheWindowUnderIt) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    testsupport::OtherProgramWindow other(QRect(300, 100, 1000, 900));
    ASSERT_TRUE(other.isReady());

    AppDelegate& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame().window()));
    // The frame lies partly over the other program's window, partly beside it.
    setGlobalFrame(app.frame().window(), fromQtRect(QRectF(1150, 150, 288, 710), globalSpaceHeight()));
    QTest::qWait(300);

    const std::optional<FitTarget> target = app.contentFitting().bestWindowUnderPhone();
    ASSERT_TRUE(target);
    app.contentFitting().smartFit();
    EXPECT_FALSE(app.frame().barAbovePhone());
    const Rect t = target->rect;
    // The frame glides onto the window and stops 14 points inside its edges or more; the
    // bar then names the window's program.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(globalFrame(app.frame().window()).midX() - t.midX()) <= 1, 3000);
    QTest::qWait(300);
    EXPECT_EQ(label(), QStringLiteral("Fit to %1 ✓").arg(target->ownerName));
    const Rect placed = globalFrame(app.frame().window());
    EXPECT_NEAR(placed.midY(), t.midY(), 1) << describe(placed) << " in " << describe(t);
    EXPECT_NEAR(placed.height, t.height - 28, 1);
    EXPECT_GE(placed.minX(), t.minX() + 13);
    EXPECT_LE(placed.maxX(), t.maxX() - 13);
}

TEST_F(CaptureCommandsX11, ASyntheticDragSelectsContentAndPlacesTheFrame) {
    AppDelegate& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame().window()));
    app.contentFitting().selectContent();
    ContentSelectionWindow* overlay = app.contentFitting().selectionWindow();
    ASSERT_NE(overlay, nullptr);
    // Without a compositor the overlay shows a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(overlay));
    EXPECT_FALSE(app.frame().window()->isVisible());

    // From Qt (700, 900) to (1000, 200): the width governs (300 / 700 is narrower than
    // the phone screen), a 300-point-wide selection growing up and right.
    ContentSelectionView* view = overlay->view();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(700, 900));
    QTest::mouseMove(view, QPoint(850, 500));
    QTest::mouseMove(view, QPoint(1000, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(1000, 200));
    QTRY_VERIFY(app.contentFitting().selectionWindow() == nullptr);
    EXPECT_EQ(label(), QStringLiteral("Content selected ✓"));
    QTRY_VERIFY(app.frame().window()->isVisible());
    QTest::qWait(300);

    const double H = globalSpaceHeight();
    const Rect selection{700, H - 900, 300, 300 / app.frame().screenRatio()};
    EXPECT_FALSE(app.frame().barAbovePhone());
    expectNear(globalFrame(app.frame().window()),
               {selection.x - BEZEL, selection.y - BEZEL - GAP - BAR_H, selection.width + 2 * BEZEL,
                selection.height + 2 * BEZEL + GAP + BAR_H},
               "frame over the selection", 1.0);
}

} // namespace
