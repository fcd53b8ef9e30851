/*
 * Shows a window of one known colour on the running display and reads its pixels back, through a
 * grabber opened for one area and through a reader that takes the area with each call. Areas
 * partly off the screen are filled with black, while empty areas and those wholly off it are
 * refused.
 */
#include "platform/ScreenRegionGrabber.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ScreenRegionGrabberX11Test, GrabsTheAreaAndBlackBeyondTheScreen) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 100, 50));
    window.setPalette(palette);
    window.setGeometry(0, 300, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An exposed window need not have its colour on the screen yet, so it gets some time before
    // pixels are read.
    QTest::qWait(300);
    // The window may not sit exactly where it was asked to, so the areas follow its real position.
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));

    QString error;
    auto grabber = openScreenRegionGrabber(QRect(origin + QPoint(10, 10), QSize(50, 40)), &error);
    ASSERT_TRUE(grabber) << error.toStdString();
    const QImage image = grabber->grab();
    EXPECT_EQ(image.size(), QSize(50, 40));
    EXPECT_EQ(image.pixel(25, 20), qRgb(200, 100, 50)) << "opaque, the window's colour";
    EXPECT_EQ(grabber->grab().pixel(0, 0), qRgb(200, 100, 50)) << "grab after grab";

    // Half off the left edge of the screen: that half is black.
    auto half = openScreenRegionGrabber(QRect(origin.x() - 100 - origin.x(), origin.y() + 10, 200, 20));
    ASSERT_TRUE(half);
    const QImage halfImage = half->grab();
    // The area starts at x = -100 whatever the window's position, and keeps its full width
    // although its first 100 columns lie off the screen.
    EXPECT_EQ(halfImage.size(), QSize(200, 20));
    EXPECT_EQ(halfImage.pixel(10, 5), qRgb(0, 0, 0));
    // Column 100 is the screen's left edge, so this is 20 pixels into the window. It stays inside
    // the 200 columns only while the window is less than 80 pixels from that edge.
    EXPECT_EQ(halfImage.pixel(100 + origin.x() + 20, 5), qRgb(200, 100, 50));

    ScreenRegionReader reader;
    const auto read = reader.read(QRect(origin + QPoint(10, 10), QSize(50, 40)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixel(1, 1), qRgb(200, 100, 50));
}

TEST(ScreenRegionGrabberX11Test, RefusesAreasItCannotRead) {
    QString error;
    EXPECT_FALSE(openScreenRegionGrabber(QRect(10, 10, 0, 5), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(openScreenRegionGrabber(QRect(-500, -500, 100, 100), &error)) << "wholly off the screen";
    EXPECT_FALSE(ScreenRegionReader().read(QRect(100000, 0, 10, 10)));
}

} // namespace
