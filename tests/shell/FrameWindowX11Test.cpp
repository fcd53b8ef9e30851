// The frame window on a real X server: what lies behind the phone's screen area shows
// through it and takes its clicks, and the frame stays above other windows.
#include "core/ScreenCoordinates.h"
#include "shell/BarView.h"
#include "shell/FrameWindowDelegate.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <functional>

namespace {

const QColor BACKGROUND(255, 0, 255);

// A plain window in one colour that counts the presses it receives.
class BehindWindow : public QWidget {
  public:
    BehindWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        QPalette palette;
        palette.setColor(QPalette::Window, BACKGROUND);
        setPalette(palette);
        setAutoFillBackground(true);
    }
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QColor screenPixel(QPoint global) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

void xdotool(const QStringList& arguments) {
    ASSERT_TRUE(testsupport::xdotoolSucceeds(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
}

void pause(int ms) {
    waitUntil([] { return false; }, ms);
}

void clickAt(QPoint global) {
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Presses the left button at `from`, moves to `to` in a few steps (letting the
// application run between them) and releases it there.
void dragWithRealPointer(QPoint from, QPoint to) {
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        pause(60);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    pause(200);
}

// Resizes the frame as the controller does.
class ResizingDelegate : public QObject, public FrameWindowDelegate {
  public:
    explicit ResizingDelegate(QWidget* window)
        : m_window(window) {}
    void resetDefaultSize() override {}
    void resizeWindow(const EdgeDrag& drag, Point pointer) override {
        ++steps;
        setGlobalFrame(m_window, edgeDragFrame(drag, pointer, portraitRatio(ModelPreset::iphone16),
                                               visibleFrame(screenOf(m_window)), false));
    }
    int steps = 0;

  private:
    QWidget* m_window;
};

} // namespace

TEST(FrameWindowX11, ScreenAreaShowsAndPassesClicksToTheWindowBehind) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    OverlayWindow frame;
    auto* phone = new PhoneView(&frame);
    auto* bar = new BarView(&frame);
    frame.setGeometry(500, 150, 288, 710);
    phone->setGeometry(0, 0, 288, 596);
    bar->setGeometry(0, 606, 288, 104);
    phone->setShowIsland(true);
    frame.show();

    // The other window opens later and is raised: the frame must stay above it.
    BehindWindow backdrop;
    backdrop.setGeometry(300, 50, 900, 950);
    backdrop.show();
    ASSERT_TRUE(waitUntil([&] { return frame.isVisible() && backdrop.isVisible(); }));
    backdrop.raise();
    backdrop.activateWindow();

    const QPoint holeCentre = phone->mapToGlobal(QPoint(144, 298));
    const QPoint bezel = phone->mapToGlobal(QPoint(5, 298));
    const QPoint gap = frame.mapToGlobal(QPoint(144, 601));
    const QPoint island = phone->mapToGlobal(QPoint(144, 30));
    ASSERT_TRUE(backdrop.geometry().contains(holeCentre) && backdrop.geometry().contains(bezel))
        << "the backdrop must lie behind the whole phone";

    ASSERT_TRUE(waitUntil([&] { return screenPixel(holeCentre) == BACKGROUND; }))
        << "the backdrop shows through the screen area, got " << screenPixel(holeCentre).name().toStdString();
    EXPECT_EQ(screenPixel(gap), BACKGROUND) << "and through the gap beside the bar";
    ASSERT_TRUE(waitUntil([&] { return screenPixel(bezel) != BACKGROUND; }))
        << "the bezel stays above the raised backdrop";
    EXPECT_NE(screenPixel(island), BACKGROUND) << "the island is drawn";

    clickAt(holeCentre);
    EXPECT_TRUE(waitUntil([&] { return backdrop.presses == 1; })) << "a click in the screen area reaches it";

    // A click on the bar belongs to the frame.
    clickAt(bar->mapToGlobal(QPoint(10, 50)));
    pause(300);
    EXPECT_EQ(backdrop.presses, 1);

    // While recording, the island goes and its spot shows what lies behind.
    phone->setPlainScreenArea(true);
    EXPECT_TRUE(waitUntil([&] { return screenPixel(island) == BACKGROUND; }));
}

TEST(FrameWindowX11, RealPointerResizesByTheEdgeAndMovesByTheBar) {
    OverlayWindow frame;
    auto* phone = new PhoneView(&frame);
    auto* bar = new BarView(&frame);
    ResizingDelegate delegate(&frame);
    phone->setDelegate(&delegate);
    const auto layOut = [&] {
        phone->setGeometry(0, 0, frame.width(), frame.height() - 114);
        bar->setGeometry(0, frame.height() - 104, frame.width(), 104);
    };
    frame.setGeometry(600, 150, 288, 710);
    layOut();
    frame.show();
    ASSERT_TRUE(waitUntil([&] { return frame.isVisible(); }));
    pause(300);
    const QRect start = frame.geometry();

    // The right edge's grip lies on the bezel, 5 points in from the edge.
    const QPoint grip = phone->mapToGlobal(QPoint(283, 300));
    dragWithRealPointer(grip, grip + QPoint(60, 0));
    ASSERT_TRUE(waitUntil([&] { return frame.width() == 348; }))
        << "width " << frame.width() << " after " << delegate.steps << " steps";
    EXPECT_EQ(frame.x(), start.x()) << "the left edge stays";

    layOut();
    pause(200);
    const QPoint moved = frame.pos();
    const QPoint onBar = bar->mapToGlobal(QPoint(12, 60));
    dragWithRealPointer(onBar, onBar + QPoint(-100, 40));
    EXPECT_TRUE(waitUntil([&] { return frame.pos() == moved + QPoint(-100, 40); }))
        << "at " << frame.pos().x() << "," << frame.pos().y();
}
