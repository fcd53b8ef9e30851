// What the frame window itself adds to capturing and placing the frame: its Return key
// and the spent-key latch, the bar's Select button, a re-open that must not show the
// frame into a pending grab, and a glide whose message outlasts it. Through the
// controller, with a stand-in capture tool and a window list of the test's own.
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"
#include "core/ScreenCoordinates.h"
#include "fakes/StandInGrabTool.h"
#include "shell/ShellFixture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class FrameCaptureWiring : public ShellFixture {
  protected:
    void SetUp() override {
        QImage picture(264, 572, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 220));
        ASSERT_TRUE(picture.save(grab(), "PNG"));
    }
    // Writes the test's picture where the helper would.
    QString grabbingTool() { return standIn.copying(grab()); }
    QString grab() const { return dir.filePath(QStringLiteral("grab.png")); }

    StandInGrabTool standIn{dir.path()};
};

// One press of Return, one capture and one save, however long the key stays down: its
// repeats, and a press as if the focus had brought the key along, start nothing more on
// the preview or on the frame until it is let go.
TEST_F(FrameCaptureWiring, AHeldReturnCapturesOnceAndSavesOnce) {
    grabTool = grabbingTool();
    settings.setBoolean(QStringLiteral("askWhereToSave"), false);
    const QString saved = dir.filePath(QStringLiteral("Saved"));
    settings.setText(QStringLiteral("lastSaveDirectory"), saved);
    AppDelegate& app = start();
    auto send = [](const QPointer<QWidget>& window, bool press, bool repeat) {
        if (!window) return;
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window || window->isActiveWindow(); }));
        // Gone meanwhile only when a press too many saved.
        if (window)
            QTest::simulateEvent(window, press, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
    };
    auto grabs = [&] { return standIn.recordedCalls().size() / 4; };
    auto savedFiles = [&] { return QDir(saved).entryList(QDir::Files).size(); };

    send(QPointer<QWidget>(app.frame().window()), true, false);
    EXPECT_TRUE(app.captureRoad().grabPending());
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(app.frame().window(), true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    QPointer<QWidget> preview = app.preview().previewWindow();
    ASSERT_TRUE(preview);

    for (const QPointer<QWidget>& window : {preview, QPointer<QWidget>(app.frame().window())}) {
        for (const bool repeat : {true, true, false})
            send(window, true, repeat);
        QTest::qWait(50);
        EXPECT_FALSE(app.captureRoad().grabPending());
    }
    EXPECT_EQ(grabs(), 1);
    EXPECT_EQ(savedFiles(), 0);
    EXPECT_EQ(app.preview().previewWindow(), preview);

    // Let go, the next press saves, once.
    send(preview, false, false);
    send(preview, true, false);
    EXPECT_FALSE(app.preview().previewWindow());
    EXPECT_EQ(savedFiles(), 1);
    for (const bool repeat : {true, false})
        send(QPointer<QWidget>(app.frame().window()), true, repeat);
    QTest::qWait(50);
    EXPECT_EQ(savedFiles(), 1);
    EXPECT_EQ(grabs(), 1);
    EXPECT_FALSE(app.captureRoad().grabPending());
}

TEST_F(FrameCaptureWiring, AReopenDuringAPendingGrabLeavesTheFrameHidden) {
    grabTool = standIn.tool("exit 1");
    AppDelegate& app = start();
    app.captureRoad().capture();
    app.applicationShouldHandleReopen();
    EXPECT_FALSE(app.frame().window()->isVisible()) << "the frame must stay out of the pending grab";
    QTest::qWait(100);
    app.applicationShouldHandleReopen();
    EXPECT_FALSE(app.frame().window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    EXPECT_EQ(standIn.recordedCalls().size(), 4)
        << "one grab: " << standIn.recordedCalls().join(' ').toStdString();
    EXPECT_TRUE(app.frame().window()->isVisible());
}

// The bar's Select button opens the selection overlay, and changes nothing while it is
// open.
TEST_F(FrameCaptureWiring, TheBarsSelectButtonOpensOneSelectionOverlay) {
    AppDelegate& app = start();
    app.frame().button(FrameWindowController::BarButton::select)->click();
    ContentSelectionWindow* overlay = app.contentFitting().selectionWindow();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(app.frame().window()->isVisible());
    app.frame().button(FrameWindowController::BarButton::select)->click();
    EXPECT_EQ(app.contentFitting().selectionWindow(), overlay);

    QTest::keyClick(overlay->view(), Qt::Key_Escape);
    QTRY_VERIFY(app.contentFitting().selectionWindow() == nullptr);
    EXPECT_TRUE(app.frame().window()->isVisible());
}

// Fit glides the frame onto the window under it; the bar says where it went once the
// frame stands, after the glide's layouts that rewrite the bar's label.
TEST_F(FrameCaptureWiring, AFitGlidesTheFrameAndItsMessageOutlastsTheGlide) {
    AppDelegate& app = start();
    menuItem(QStringLiteral("Rotate 90°"))->trigger(); // the offscreen screen is too low for portrait
    ASSERT_TRUE(frameGlides());
    QTRY_VERIFY_WITH_TIMEOUT(!frameGlides(), 10000);
    const double H = globalSpaceHeight();
    const QRectF frameQt = toQtRectF(globalFrame(app.frame().window()), H);
    const QRectF browser(frameQt.center() - QPointF(300, 180), QSizeF(600, 360));
    windowList->windows = {FakeWindowList::window(5, browser, "Browser")};

    menuItem(QStringLiteral("Fit to Window Underneath"))->trigger();
    EXPECT_EQ(toQtRectF(globalFrame(app.frame().window()), H), frameQt) << "it glides";
    ASSERT_TRUE(frameGlides());
    QTRY_VERIFY_WITH_TIMEOUT(!frameGlides(), 10000);
    EXPECT_EQ(globalFrame(app.frame().window()).height, browser.height() - 28);
    // The window's own notices of the last steps come after the glide's end.
    QTest::qWait(100);
    EXPECT_EQ(label().toStdString(), "Fit to Browser ✓");
}

} // namespace
