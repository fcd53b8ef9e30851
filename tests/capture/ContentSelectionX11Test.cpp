// The selection overlay on a real X server without a compositor (Xvfb + openbox).
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"
#include "platform/Compositor.h"

#include "RectTestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

QColor screenPixel(QScreen* screen, QPoint at) {
    return screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

// Without a compositor the overlay shows a moment after open().
bool waitForOverlay(ContentSelectionWindow& overlay) {
    return QTest::qWaitFor([&] { return overlay.isVisible(); }) && QTest::qWaitForWindowActive(&overlay);
}

TEST(ContentSelectionX11, ADragOverTheFrozenScreenSelectsContent) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(compositingManagerRunning());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);

    // Some content to select: a red window at (300, 300) in Qt's global coordinates.
    QWidget content(nullptr, Qt::FramelessWindowHint);
    content.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    content.setPalette(palette);
    content.setGeometry(300, 300, 400, 400);
    content.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screenPixel(screen, {500, 500}) == QColor(Qt::red);
    })) << "the content is drawn";

    std::vector<std::optional<Rect>> completions;
    ContentSelectionWindow overlay(screen, 0.5, [&](std::optional<Rect> r) { completions.push_back(r); });
    overlay.open();
    ASSERT_TRUE(waitForOverlay(overlay));
    EXPECT_EQ(overlay.geometry(), screen->geometry());
    EXPECT_EQ(QApplication::focusWidget(), overlay.view());

    // From (350, 650) to (650, 350) in the view's Qt coordinates: the height governs,
    // giving a 150 x 300 hole from (350, 350).
    ContentSelectionView* view = overlay.view();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(350, 650));
    QTest::mouseMove(view, QPoint(500, 500));
    QTest::mouseMove(view, QPoint(650, 350));
    // Drawn once the hole shows the content as it is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenPixel(screen, {425, 500}) == QColor(Qt::red); }));

    // Not a black sheet: the red content shows dimmed around the hole and as it is inside.
    const QColor dimmed = screenPixel(screen, {600, 600});
    EXPECT_NEAR(dimmed.red(), 184, 3);
    EXPECT_EQ(dimmed.green(), 0);
    EXPECT_EQ(screenPixel(screen, {425, 500}), QColor(Qt::red));
    EXPECT_TRUE(completions.empty());

    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(650, 350));
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    const double screenHeight = screen->geometry().height();
    EXPECT_EQ(*completions[0], (Rect{350, screenHeight - 650, 150, 300}));
}

TEST(ContentSelectionX11, EscapeOnTheOverlayCancels) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    std::vector<std::optional<Rect>> completions;
    ContentSelectionWindow overlay(screen, 0.5, [&](std::optional<Rect> r) { completions.push_back(r); });
    overlay.open();
    ASSERT_TRUE(waitForOverlay(overlay));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0]);
}

// The frame window hides as the overlay opens; the frozen screen must show what lay
// under it, not the frame's last pixels.
TEST(ContentSelectionX11, TheHiddenFrameIsNotInTheFrozenScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    auto coloured = [](QColor colour, QRect geometry) {
        auto* w = new QWidget(nullptr, Qt::FramelessWindowHint);
        w->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        w->setPalette(palette);
        w->setGeometry(geometry);
        w->show();
        return w;
    };
    std::unique_ptr<QWidget> content(coloured(Qt::red, {300, 300, 400, 400}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(content.get()));
    std::unique_ptr<QWidget> frame(coloured(Qt::blue, {400, 400, 200, 200}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screenPixel(screen, {500, 500}) == QColor(Qt::blue);
    })) << "the frame is drawn";

    frame->hide();
    ContentSelectionWindow overlay(screen, 0.5, [](std::optional<Rect>) {});
    overlay.open();
    ASSERT_TRUE(waitForOverlay(overlay));
    // Drawn once the spot is no longer the bare content or the screen's black; a frozen
    // frame would keep it blue until the wait ends, and the checks below say so.
    (void)QTest::qWaitFor([&] {
        const QColor spot = screenPixel(screen, {500, 500});
        return spot != QColor(Qt::red) && spot.red() > 0;
    });
    const QColor dimmed = screenPixel(screen, {500, 500});
    EXPECT_NEAR(dimmed.red(), 184, 3) << dimmed.name().toStdString();
    EXPECT_EQ(dimmed.blue(), 0);
}

} // namespace
