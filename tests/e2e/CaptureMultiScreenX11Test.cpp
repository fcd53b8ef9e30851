// The capture road on two monitors side by side, run once per scale setting: the frame
// on each monitor and at X pixels that are no whole point, moved there by another
// program or dragged there by the user, grabs exactly what shows through its screen
// area, and front-window capture, fit and snap find a window on the
// second monitor.
#include "TestSupport.h"
#include "core/ScreenCoordinates.h"
#include "e2e/RealRoadFixture.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeSound.h"
#include "fakes/FakeTextRecognizer.h"
#include "fakes/TestWindows.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/ScreenPixels.h"
#include "platform/Settings.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/BarView.h"
#include "shell/FrameLayout.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class CaptureMultiScreen : public RealRoadFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        RealRoadFixture::SetUp();
    }

    AppDelegate& start() { return RealRoadFixture::start(std::make_unique<FakeTextRecognizer>()); }

    // The root window's pixels in `area` (X pixels), through the helper.
    QImage rootPixels(const QRect& area) {
        const QString path = dir.filePath(QStringLiteral("root.png"));
        const GrabResult grab =
            ToolScreenGrabber(helper(), ToolScreenGrabber::DEFAULT_TIMEOUT).grabRegion(area, path);
        EXPECT_TRUE(grab.grabbed()) << grab.message.toStdString();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Moves the frame window to `target` (X pixels) through the window manager.
    void moveFrameTo(QPoint target) {
        QWidget* window = delegate->frame().window();
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowmove"), QString::number(window->winId()),
                           QString::number(target.x()), QString::number(target.y())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowPixelOrigin(window) == target; }, 3000))
            << target.x() << "," << target.y();
        QTest::qWait(300);
    }
};

QRect screenPixels(int index) {
    std::vector<QRect> monitors;
    const ScreenPixelMap map = ScreenPixelMap::current();
    for (const ScreenSpace& screen : map.screens())
        monitors.push_back(wholePixels(screen.pixels()));
    std::sort(monitors.begin(), monitors.end(), [](QRect a, QRect b) { return a.x() < b.x(); });
    return monitors.at(std::size_t(index));
}

QScreen* screenAt(int index) {
    QList<QScreen*> screens = QGuiApplication::screens();
    std::sort(screens.begin(), screens.end(),
              [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
    return screens.at(index);
}

// The see-through part of the frame around `inside` (X pixels): where the screen with
// the frame shown equals the screen without it, scanned out from `inside`'s middle along
// a row and a column clear of the island and the rounded corners.
QRect seeThroughArea(const QImage& shown, const QImage& hidden, const QRect& inside) {
    const auto same = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < shown.width() && y < shown.height() &&
               shown.pixel(x, y) == hidden.pixel(x, y);
    };
    const int row = inside.center().y();
    const int column = inside.left() + inside.width() / 3;
    int left = inside.center().x(), right = left, top = row, bottom = row;
    while (same(left - 1, row))
        --left;
    while (same(right + 1, row))
        ++right;
    while (same(column, top - 1))
        --top;
    while (same(column, bottom + 1))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The frame, small enough to stand whole on a monitor at every scale, over a test
// pattern on both monitors.
class CaptureMultiScreenGrab : public CaptureMultiScreen {
  protected:
    std::vector<std::unique_ptr<TestPattern>> patterns;
    QSize frameSize; // points

    AppDelegate& startOverPatterns() {
        for (int i = 0; i < 2; ++i) {
            auto pattern = std::make_unique<TestPattern>(TestPattern::Word::none);
            pattern->setGeometry(screenAt(i)->geometry());
            pattern->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(pattern.get()));
            patterns.push_back(std::move(pattern));
        }
        AppDelegate& app = start();
        double largestRatio = 1;
        for (QScreen* screen : QGuiApplication::screens())
            largestRatio = std::max(largestRatio, screen->devicePixelRatio());
        const Rect frame = globalFrame(app.frame().window());
        app.frame().placeFrame(
            Rect{frame.x, frame.maxY() - 600 / largestRatio, 240 / largestRatio, 600 / largestRatio}, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.frame().window()->height() * largestRatio <= 700; }))
            << app.frame().window()->height();
        frameSize = app.frame().window()->size();
        return app;
    }

    // The frame as Qt lays it out agrees with its window on the X server: the X window
    // has the frame's size in points at the scale Qt draws the frame at, that scale is
    // its screen's, and the phone (with its hole) is laid out for the window's size.
    void expectFrameAgreesWithItsXWindow() {
        QWidget* window = delegate->frame().window();
        const double ratio = window->devicePixelRatioF();
        EXPECT_EQ(window->size(), frameSize);
        EXPECT_EQ(ratio, window->screen()->devicePixelRatio());
        const std::optional<QPoint> origin = windowPixelOrigin(window);
        const std::optional<QSize> pixels = windowPixelSize(window);
        ASSERT_TRUE(origin && pixels);
        EXPECT_LE(std::abs(pixels->width() - frameSize.width() * ratio), 1)
            << "X window " << pixels->width() << " wide, frame " << frameSize.width() << " points at "
            << ratio;
        EXPECT_LE(std::abs(pixels->height() - frameSize.height() * ratio), 1)
            << "X window " << pixels->height() << " high, frame " << frameSize.height() << " points at "
            << ratio;
        const FrameLayout layout = frameLayout(Size{double(window->width()), double(window->height())},
                                               delegate->frame().barAbovePhone());
        EXPECT_EQ(delegate->frame().phoneView()->geometry(), toQtRect(layout.phone, window->height()));
        const QRect area = delegate->frame().phoneScreenAreaInPixels();
        EXPECT_TRUE(QRect(*origin, *pixels).contains(area))
            << "screen area " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height()
            << " in the X window " << origin->x() << "," << origin->y() << " " << pixels->width() << "x"
            << pixels->height();
    }

    // Captures with Return where the frame stands and compares the grab with the screen
    // under the frame's see-through area.
    void expectGrabIsWhatShowsThrough() {
        expectFrameAgreesWithItsXWindow();
        AppDelegate& app = *delegate;
        // Wherever it went, the frame keeps its size in points.
        EXPECT_EQ(app.frame().window()->size(), frameSize);
        const QRect region = app.frame().phoneScreenAreaInPixels();
        const QRect around = region.adjusted(-40, -40, 40, 40);
        const QImage shown = rootPixels(around);

        app.frame().window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.frame().window()));
        QTest::keyClick(app.frame().window(), Qt::Key_Return);
        ASSERT_TRUE(app.captureRoad().grabPending());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 20000));
        ASSERT_TRUE(warnings.empty()) << warnings.front().second.toStdString();
        ASSERT_TRUE(app.lastCapture().lastSourceURL);
        const QImage grabbed = QImage(*app.lastCapture().lastSourceURL).convertToFormat(QImage::Format_RGB32);
        app.preview().discardPreview();

        app.frame().window()->hide();
        QTest::qWait(300);
        const QImage hidden = rootPixels(around);
        app.frame().window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame().window()));

        // The grab is the screen under the area, pixel for pixel...
        EXPECT_EQ(grabbed.size(), region.size());
        EXPECT_TRUE(grabbed == hidden.copy(region.translated(-around.topLeft())))
            << "the grab is the screen there";
        // ...and the area is the frame's see-through part: exact where its edges fall on
        // whole X pixels, else an edge pixel the frame only partly covers may count.
        const QList<QScreen*> screens = QGuiApplication::screens();
        const bool wholeRatios = std::all_of(screens.begin(), screens.end(), [](QScreen* s) {
            return s->devicePixelRatio() == std::round(s->devicePixelRatio());
        });
        const QRect open =
            seeThroughArea(shown, hidden, region.translated(-around.topLeft())).translated(around.topLeft());
        const int slack = wholeRatios ? 0 : 1;
        EXPECT_LE(std::abs(open.left() - region.left()), slack)
            << "open " << open.x() << " region " << region.x();
        EXPECT_LE(std::abs(open.top() - region.top()), slack)
            << "open " << open.y() << " region " << region.y();
        EXPECT_LE(std::abs(open.right() - region.right()), slack);
        EXPECT_LE(std::abs(open.bottom() - region.bottom()), slack);
    }
};

// Another program moves the frame, also onto a monitor of another scale.
TEST_F(CaptureMultiScreenGrab, TheGrabIsWhatShowsThroughTheScreenAreaOnEitherMonitorAtAnyXPixel) {
    startOverPatterns();
    const QRect left = screenPixels(0), right = screenPixels(1);
    for (const QPoint target : {left.topLeft() + QPoint(200, 100), left.topLeft() + QPoint(1001, 301),
                                right.topLeft() + QPoint(300, 120), right.topLeft() + QPoint(1001, 301),
                                left.topLeft() + QPoint(1001, 301)}) {
        SCOPED_TRACE(QStringLiteral("frame at %1,%2").arg(target.x()).arg(target.y()).toStdString());
        moveFrameTo(target);
        expectGrabIsWhatShowsThrough();
        if (HasFatalFailure()) return;
    }
}

// The user drags the frame by its bar from one monitor to the other and back, a few
// times, slowly and fast: each time the window crosses, Qt takes the X server's new
// geometry at one scale and the new screen's at another.
TEST_F(CaptureMultiScreenGrab, TheGrabIsWhatShowsThroughAfterTheUserDragsTheFrameAcrossMonitors) {
    AppDelegate& app = startOverPatterns();
    const QRect left = screenPixels(0), right = screenPixels(1);
    moveFrameTo(left.topRight() + QPoint(-500, 420));
    struct Drag {
        QPoint step;
        int pause; // ms after each pointer move
    };
    for (const Drag drag : {Drag{QPoint(60, 0), 30}, Drag{QPoint(-60, 0), 30}, Drag{QPoint(60, 0), 0},
                            Drag{QPoint(-60, 0), 0}, Drag{QPoint(90, 0), 0}, Drag{QPoint(-90, 0), 0}}) {
        // A point of the bar itself, not of a control on it (bar points, then X pixels).
        const QRect bar = app.frame().barView()->geometry();
        std::optional<QPoint> grip;
        for (int x = 2; x < bar.width() - 2 && !grip; ++x)
            if (!app.frame().barView()->childAt(x, bar.height() / 2)) grip = QPoint(x, bar.height() / 2);
        ASSERT_TRUE(grip) << "the bar has a free spot";
        const QPoint from =
            windowAreaInPixels(app.frame().window(), QRectF(bar.topLeft() + *grip, QSizeF(1, 1))).topLeft();
        SCOPED_TRACE(QStringLiteral("dragged from %1,%2 by %3 px steps, %4 ms apart")
                         .arg(from.x())
                         .arg(from.y())
                         .arg(drag.step.x())
                         .arg(drag.pause)
                         .toStdString());
        const auto xdotool = [&](const QStringList& arguments) {
            QProcess::execute(QStringLiteral("xdotool"), arguments);
            QTest::qWait(drag.pause);
        };
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QPoint pointer = from;
        for (int i = 0; i < 720 / std::abs(drag.step.x()); ++i) {
            pointer += drag.step;
            xdotool(
                {QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        // Across, and staying there: every move the drag made has been taken in.
        QRect frame;
        const bool across = QTest::qWaitFor([&] {
            const QRect now = windowAreaInPixels(app.frame().window(),
                                                 QRectF(QPointF(0, 0), QSizeF(app.frame().window()->size())));
            const bool settled = now == frame;
            frame = now;
            return settled && (drag.step.x() > 0 ? right : left).contains(frame.center());
        });
        EXPECT_TRUE(across) << "the frame went across";
        expectGrabIsWhatShowsThrough();
        if (HasFatalFailure()) return;
    }
}

TEST_F(CaptureMultiScreen, FrontWindowCaptureAndSnapFindAWindowOnTheSecondMonitor) {
    const QRect second = screenAt(1)->geometry();
    const QRect otherGeometry(second.x() + 200, second.y() + 60, 400, 400);
    testsupport::OtherProgramWindow other(otherGeometry, QStringLiteral("#c81ea0"));
    ASSERT_TRUE(other.isReady());
    AppDelegate& app = start();

    const std::optional<FrontWindowInfo> front = app.captureRoad().frontWindowInfo();
    ASSERT_TRUE(front);
    const std::optional<std::vector<WindowInfo>> windows = createWindowList()->onScreenWindows();
    ASSERT_TRUE(windows);
    const auto info = std::find_if(windows->begin(), windows->end(),
                                   [&](const WindowInfo& w) { return w.number == front->id; });
    ASSERT_NE(info, windows->end());
    EXPECT_EQ(info->ownerPid, std::int32_t(other.processId()));
    EXPECT_TRUE(screenPixels(1).contains(info->pixelBounds));

    app.captureRoad().captureFrontWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 20000));
    ASSERT_TRUE(app.preview().previewWindow());
    const QImage grabbed = QImage(*app.lastCapture().lastSourceURL).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed.size(), info->pixelBounds.size());
    EXPECT_EQ(grabbed.pixel(grabbed.width() / 2, grabbed.height() / 2), qRgb(200, 30, 160));
    app.preview().discardPreview();

    // Snap: the frame goes onto the window on the second monitor.
    app.contentFitting().snapFrameToFrontWindow();
    const bool onSecond =
        QTest::qWaitFor([&] { return second.contains(app.frame().window()->frameGeometry().center()); });
    const QRect snapped = app.frame().window()->frameGeometry();
    EXPECT_TRUE(onSecond) << snapped.x() << "," << snapped.y();
}

// Fit finds no window under the phone on the second monitor yet, at any scale.
TEST_F(CaptureMultiScreen, FitFindsAWindowOnTheSecondMonitor) {
    const QRect second = screenAt(1)->geometry();
    // A window qualifies only when the smallest frame fits inside it (about 316 × 738
    // points), which a monitor of 1080 X pixels holds only at scale 1.
    if (second.height() < 1000) GTEST_SKIP() << "no window on this monitor can hold the smallest frame";
    const QRect otherGeometry(second.x() + 300, second.y() + 100, 1000, 900);
    testsupport::OtherProgramWindow other(otherGeometry, QStringLiteral("#c81ea0"));
    ASSERT_TRUE(other.isReady());
    AppDelegate& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame().window()));
    // Partly over the other program's window, partly beside it.
    setGlobalFrame(app.frame().window(),
                   fromQtRect(QRectF(second.x() + 1150, second.y() + 150, 288, 710), globalSpaceHeight()));
    // Found once the X server has the frame where it was put.
    std::optional<FitTarget> target;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (target = app.contentFitting().bestWindowUnderPhone()).has_value();
    })) << "the window under the phone is found";
    EXPECT_TRUE(QRectF(second).contains(toQtRectF(target->rect, globalSpaceHeight()).center()));
    app.contentFitting().smartFit();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return otherGeometry.contains(app.frame().window()->geometry().center()); }, 3000));
    QTRY_COMPARE_WITH_TIMEOUT(app.frame().sizeLabel()->text().left(7), QStringLiteral("Fit to "), 1000);
    EXPECT_TRUE(second.contains(app.frame().window()->geometry()));
}

} // namespace
