/*
 * Drives the selection view with synthetic mouse and key events and checks what it reports and
 * what it paints. A press starts a rectangle, moves reshape it, and a release or Escape hands the
 * completion callback either a rectangle or an empty optional. The fixture collects those calls in
 * a vector, so the tests can check their number as well as their content. The last test puts the
 * view inside its full-screen window, where the rectangle arrives in global coordinates.
 */
#include "capture/ContentSelectionView.h"
#include "capture/ContentSelectionWindow.h"

#include "RectTestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A 1000 x 800 view whose completions are recorded. Points are given in the view's
// bottom-left coordinates and turned into Qt's widget positions here.
class SelectionViewTest : public ::testing::Test {
  public:
    // Public because the cancel cases reach the fixture through a plain reference from lambdas.
    // Calling it again replaces the view with a fresh one.
    void SetUp() override {
        view = std::make_unique<ContentSelectionView>(
            0.5, [this](std::optional<Rect> r) { completions.push_back(r); });
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->resize(1000, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Flips y against the fixed height of 800, so (100, 100) becomes Qt's (100, 700). Points
    // outside the view are passed on as they are, which the edge test relies on.
    static QPoint at(double x, double y) { return QPoint(int(x), int(800 - y)); }
    void press(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(view.get(), button, {}, at(x, y));
    }
    void moveTo(double x, double y) { QTest::mouseMove(view.get(), at(x, y)); }
    void release(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(view.get(), button, {}, at(x, y));
    }
    void drag(Point from, Point to) {
        press(from.x, from.y);
        moveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
        moveTo(to.x, to.y);
        release(to.x, to.y);
    }

    std::unique_ptr<ContentSelectionView> view;
    std::vector<std::optional<Rect>> completions;
};

TEST_F(SelectionViewTest, ReleaseCompletesWithTheRatioLockedRectangle) {
    press(100, 100);
    moveTo(300, 400);
    ASSERT_TRUE(view->selectionRect());
    // The drag spans 200 x 300, and 200 / 300 is above 0.5, so the height governs and the width is
    // 150. The rectangle can be read while the button is still down.
    EXPECT_EQ(*view->selectionRect(), (Rect{100, 100, 150, 300}));
    EXPECT_TRUE(completions.empty());
    moveTo(700, 700);
    release(700, 700);
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_EQ(*completions[0], (Rect{100, 100, 300, 600}));
}

TEST_F(SelectionViewTest, DraggingPastTheEdgePinsThePointerToIt) {
    press(500, 500);
    moveTo(-200, -400);
    release(-200, -400);
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    // The pointer counts as (0, 0), which leaves 500 x 500 and so a 250 x 500 rectangle. Unpinned,
    // the same drag would give 450 x 900 and reach below the view.
    EXPECT_EQ(*completions[0], (Rect{250, 0, 250, 500}));
}

TEST_F(SelectionViewTest, CancelsWithoutARectangle) {
    struct Case {
        const char* name;
        std::function<void(SelectionViewTest&)> act;
    };
    const Case cases[] = {
        {"plain click",
         [](SelectionViewTest& t) {
             t.drag({300, 300}, {300, 300});
         }},
        {"horizontal drag",
         [](SelectionViewTest& t) {
             t.drag({300, 300}, {600, 300});
         }},
        {"79 points wide",
         [](SelectionViewTest& t) {
             // The width governs here: 79 x 158, one point short of the minimum width.
             t.drag({100, 100}, {179, 500});
         }},
        {"Escape", [](SelectionViewTest& t) { QTest::keyClick(t.view.get(), Qt::Key_Escape); }},
        {"Escape during a drag",
         [](SelectionViewTest& t) {
             t.press(100, 100);
             t.moveTo(600, 600);
             QTest::keyClick(t.view.get(), Qt::Key_Escape);
             // Without the Escape this release would complete a 250 x 500 rectangle; the count of
             // one below shows that it adds no second call.
             t.release(600, 600);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets its own view, since the one before has already completed.
        SetUp();
        c.act(*this);
        ASSERT_EQ(completions.size(), 1u) << c.name;
        EXPECT_FALSE(completions[0]) << c.name;
        completions.clear();
    }
}

TEST_F(SelectionViewTest, EightyPointsWideIsEnough) {
    drag({100, 100}, {180, 500});
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_EQ(*completions[0], (Rect{100, 100, 80, 160}));
}

TEST_F(SelectionViewTest, OtherButtonsAndKeysDoNothing) {
    press(100, 100, Qt::RightButton);
    moveTo(600, 600);
    release(600, 600, Qt::RightButton);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(completions.empty());
    // The right button must not even begin a rectangle, and nothing here may count as a cancel
    // either.
    EXPECT_FALSE(view->selectionRect());
}

TEST_F(SelectionViewTest, DimsAroundAClearHole) {
    press(100, 100);
    moveTo(500, 500);
    // The grab keeps the alpha channel, so the dimming can be read directly. Widget positions
    // serve as pixel positions, which holds at a device pixel ratio of 1.
    const QImage shot = view->grab().toImage();
    const QColor outside = shot.pixelColor(at(700, 300));
    EXPECT_NEAR(outside.alphaF(), 0.28, 0.01);
    EXPECT_EQ(outside.red(), 0);
    // The selection is (100, 100, 200, 400): its middle is left fully transparent.
    EXPECT_EQ(shot.pixelColor(at(200, 300)).alpha(), 0);
}

TEST_F(SelectionViewTest, AFrozenBackdropShowsUndimmedInTheHoleAndDimmedAround) {
    QPixmap backdrop(500, 400); // half the view's size: drawn scaled over all of it
    backdrop.fill(QColor(200, 100, 50));
    view->setFrozenBackdrop(backdrop);
    press(100, 100);
    moveTo(500, 500);
    const QImage shot = view->grab().toImage();
    const QColor inside = shot.pixelColor(at(200, 300));
    EXPECT_EQ(inside, QColor(200, 100, 50));
    const QColor outside = shot.pixelColor(at(700, 300));
    EXPECT_EQ(outside.alpha(), 255);
    // Black at 0.28 leaves 0.72 of each channel: 200, 100 and 50 become 144, 72 and 36. The
    // tolerance covers rounding in the blend.
    EXPECT_NEAR(outside.red(), 144, 2);
    EXPECT_NEAR(outside.green(), 72, 2);
    EXPECT_NEAR(outside.blue(), 36, 2);
}

TEST(ContentSelectionWindow, CoversTheScreenTakesTheKeyboardAndReportsGlobalRectangles) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    std::vector<std::optional<Rect>> completions;
    ContentSelectionWindow window(screen, 0.5, [&](std::optional<Rect> r) { completions.push_back(r); });
    window.open();
    // Focus can only be checked once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.geometry(), screen->geometry());
    EXPECT_EQ(QApplication::focusWidget(), window.view());

    // Offscreen, the one screen's bottom-left corner is the global origin.
    const int h = window.view()->height();
    QTest::mousePress(window.view(), Qt::LeftButton, {}, QPoint(10, h - 20));
    QTest::mouseMove(window.view(), QPoint(110, h - 420));
    QTest::mouseRelease(window.view(), Qt::LeftButton, {}, QPoint(110, h - 420));
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    // In bottom-left terms the drag runs from (10, 20) to (110, 420), so the width of 100 governs
    // and the height is 200.
    EXPECT_EQ(*completions[0], (Rect{10, 20, 100, 200}));

    // Called once only: a late Escape changes nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(completions.size(), 1u);
}

} // namespace
