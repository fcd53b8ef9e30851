// The frame window on a real X server: what lies behind the phone's screen area shows
// through it and takes its clicks, and the frame stays above other windows.
#include "shell/BarView.h"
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

void clickAt(QPoint global) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    ASSERT_EQ(xdotool.exitCode(), 0);
}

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
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(backdrop.presses, 1);

    // While recording, the island goes and its spot shows what lies behind.
    phone->setPlainScreenArea(true);
    EXPECT_TRUE(waitUntil([&] { return screenPixel(island) == BACKGROUND; }));
}
