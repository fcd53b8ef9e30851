// The stop panel is a red pill also where no compositor runs: its window is cut to the
// pill's shape, so its corners show what lies under it instead of black.
#include "fakes/TestWindows.h"
#include "motion/StopPanel.h"
#include "motion/StopPanelPlacement.h"
#include "platform/Compositor.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(StopPanelShape, CutToThePillWhereTransparentPixelsShowBlack) {
    const StopPanel withAlpha(true);
    EXPECT_TRUE(withAlpha.mask().isEmpty()) << "a compositor draws the corners";

    const StopPanel withoutAlpha(false);
    const QRegion shape = withoutAlpha.mask();
    const int w = int(STOP_PANEL_WIDTH), h = int(STOP_PANEL_HEIGHT);
    for (QPoint corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(3, 3)})
        EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    for (QPoint inside : {QPoint(w / 2, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(1, h / 2)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
}

// On this X server no compositor runs: the panel shown over a white window has white
// corners and red ends.
TEST(StopPanelShape, CornersShowWhatLiesUnderThemOnTheScreen) {
    ASSERT_FALSE(compositingManagerRunning());
    ColourWindow under(QRect(300, 300, 300, 120));
    under.setColour(Qt::white);
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));
    StopPanel panel;
    panel.move(350, 340);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto screenAt = [](QPoint at) {
        const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return grab.isNull() ? QColor() : grab.pixelColor(0, 0);
    };
    const QPoint origin = panel.geometry().topLeft();
    // Left of the title, in the pill's round end; red, or a darker red while it blinks.
    const QPoint end = origin + QPoint(10, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenAt(end).red() > screenAt(end).green() + 60; }, 10000))
        << screenAt(end).name().toStdString();
    for (QPoint corner : {QPoint(1, 1), QPoint(188, 1), QPoint(1, 38), QPoint(188, 38)}) {
        const QColor shown = screenAt(origin + corner);
        EXPECT_GT(qGray(shown.rgb()), 200)
            << corner.x() << "," << corner.y() << ": " << shown.name().toStdString();
    }
}

} // namespace
