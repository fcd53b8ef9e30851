// The frame window's views on the offscreen platform: the window's shape, and what the
// phone and the bar do with the pointer.
#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "shell/BarView.h"
#include "shell/FrameWindowDelegate.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"
#include "shell/ShortTitlePopUp.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Carries out resets and edge drags as the controller does, without a screen's limits.
class RecordingDelegate : public QObject, public FrameWindowDelegate {
  public:
    // Keeps a plain pointer to the window without owning it, so the window must outlive any drag
    // step sent here.
    explicit RecordingDelegate(QWidget* window, double ratio)
        : window_(window)
        , ratio_(ratio) {}

    // Only counts the request. The window keeps its geometry, so a test can measure a later move
    // from the same position.
    void resetDefaultSize() override { ++resets; }
    void resizeWindow(const EdgeDrag& drag, Point pointer) override {
        drags.push_back(drag);
        pointers.push_back(pointer);
        // The new frame is worked out from the drag's start frame and the current pointer, not
        // from the window's present size, so steps replace one another instead of adding up. The
        // window really changes, which exercises a drag whose view alters under the pointer.
        setGlobalFrame(window_, edgeDragFrame(drag, pointer, ratio_, std::nullopt, false));
    }

    int resets = 0;
    // One entry per step, in step with pointers: the same index in both belongs to the same call.
    std::vector<EdgeDrag> drags;
    std::vector<Point> pointers;

  private:
    QWidget* window_;
    double ratio_;
};

// A frame window 288 wide laid out with the bar below: the phone 288 x 596 on top.
struct Frame {
    Frame() {
        window.setGeometry(300, 100, 288, 710);
        // The views are children of the window, which deletes them; the raw pointers in this
        // struct must not be deleted.
        phone = new PhoneView(&window);
        bar = new BarView(&window);
        phone->setGeometry(0, 0, 288, 596);
        // The phone ends at 596 and the bar starts at 606, leaving a gap of 10; 606 + 104 fills
        // the window's 710.
        bar->setGeometry(0, 606, 288, 104);
        window.show();
    }

    // Sends a left-button mouse event at `local` (Qt view coordinates, relative to where
    // the view was at the last press, as a pointer held down sees it while the window
    // moves under it) to `view`.
    void send(QWidget* view, QEvent::Type type, QPoint local, ulong timestampMs,
              Qt::MouseButtons buttons = Qt::LeftButton) {
        // While the button is held, origin stays where the view was at the press, so origin +
        // local traces the pointer's true path even after the window has moved. Reading it afresh
        // on each held move would count the window's own movement twice. Hover moves and releases
        // carry no left button, so they take the view's current position.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            !(buttons & Qt::LeftButton))
            origin = view->mapToGlobal(QPoint(0, 0));
        // As Qt reports it, a move has no button that caused it; the held ones are given in
        // buttons alone.
        QMouseEvent event(type, QPointF(local), QPointF(origin + local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        // Times are made up by the test, so gaps between clicks can be set without waiting.
        event.setTimestamp(timestampMs);
        // Delivery is synchronous, so the effects can be checked on the next line. It also goes
        // straight to the view, past the window's mask, which is how a press in the phone's
        // see-through middle still arrives.
        QCoreApplication::sendEvent(view, &event);
    }
    void click(QWidget* view, QPoint local, ulong timestampMs, bool platformDouble = false) {
        // Qt sends the second press of a double click as a double-click event in place of a press,
        // and platformDouble imitates that.
        send(view, platformDouble ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, local,
             timestampMs);
        send(view, QEvent::MouseButtonRelease, local, timestampMs + 20, Qt::NoButton);
    }

    OverlayWindow window;
    QPoint origin;
    PhoneView* phone;
    BarView* bar;
};

const double RATIO = portraitRatio(ModelPreset::iphone16);
// A point on the phone away from every edge grip (Qt view coordinates).
const QPoint INSIDE{144, 300};

} // namespace

// Checks the window's mask, the region that belongs to the window; points outside it are left to
// whatever lies behind.
TEST(FrameWindow, ShapeHasAHoleOverTheScreenArea) {
    Frame f;
    const Rect screen = f.phone->screenRect();
    // The bezel takes 12 on each side: 288 - 24 = 264 and 596 - 24 = 572.
    EXPECT_EQ(screen, (Rect{12, 12, 264, 572}));
    // Qt window coordinates; the phone's screen area spans x 12...276, y 12...584.
    struct Probe {
        const char* name;
        QPoint point;
        bool inShape;
    };
    // The point (14, 14) is inside the screen rectangle, which starts at 12, but the hole's
    // rounding leaves it to the bezel. The gap probe at y 600 lies between the phone's end at 596
    // and the bar's start at 606.
    const std::vector<Probe> probes = {
        {"bezel", {5, 300}, true},
        {"screen area centre", {144, 300}, false},
        {"screen area near its edge", {20, 300}, false},
        {"inside the hole's rounded corner", {14, 14}, true},
        {"outside the phone's rounded corner", {1, 1}, false},
        {"gap between phone and bar", {144, 600}, false},
        {"bar", {144, 650}, true},
        {"island spot while no island is drawn", {144, 30}, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(f.window.mask().contains(p.point), p.inShape) << p.name;

    f.phone->setShowIsland(true);
    EXPECT_TRUE(f.window.mask().contains(QPoint(144, 30))) << "the island belongs to the window";

    // The island is still switched on here, so this shows that the plain area overrides it. The
    // corners turn square too, which moves (14, 14) from the bezel into the hole.
    f.phone->setPlainScreenArea(true);
    EXPECT_FALSE(f.window.mask().contains(QPoint(144, 30))) << "no island while recording";
    EXPECT_FALSE(f.window.mask().contains(QPoint(14, 14))) << "the plain hole is the full screen rectangle";
    EXPECT_TRUE(f.window.mask().contains(QPoint(5, 300)));

    // The shape follows a new layout: bar above, phone below.
    f.phone->setPlainScreenArea(false);
    f.bar->setGeometry(0, 0, 288, 104);
    // The phone starts at 104 + 10 = 114. Its screen area now begins at y 126, so y 50, formerly
    // in the hole, falls on the bar.
    f.phone->setGeometry(0, 114, 288, 596);
    EXPECT_TRUE(f.window.mask().contains(QPoint(144, 50)));
    EXPECT_FALSE(f.window.mask().contains(QPoint(144, 400)));
}

TEST(FrameWindow, EdgeDragAsksTheDelegateFromTheDragStart) {
    Frame f;
    RecordingDelegate delegate(&f.window, RATIO);
    f.phone->setDelegate(&delegate);
    // Takes the height from the same ratio the delegate resizes with, so the drag starts from a
    // frame of matching proportions.
    setGlobalFrame(&f.window, Rect{300, 100, 288, frameHeightForWidth(288, RATIO)});
    const Rect start = globalFrame(&f.window);

    // The right grip, halfway up; then two moves and the release.
    const QPoint grip(283, 300);
    f.send(f.phone, QEvent::MouseButtonPress, grip, 1000);
    f.send(f.phone, QEvent::MouseMove, grip + QPoint(50, 0), 1050);
    // Offsets count from the press, so this move takes the pointer back from 50 to 20 to the right
    // of it.
    f.send(f.phone, QEvent::MouseMove, grip + QPoint(20, 7), 1100);
    f.send(f.phone, QEvent::MouseButtonRelease, grip + QPoint(20, 7), 1150, Qt::NoButton);
    // With no button held this is mere hovering, and it must not add a third step.
    f.send(f.phone, QEvent::MouseMove, grip + QPoint(90, 0), 1200, Qt::NoButton);

    // Must stop the test on failure, since the entries are indexed below.
    ASSERT_EQ(delegate.drags.size(), 2u) << "no step after the release";
    for (const EdgeDrag& drag : delegate.drags) {
        EXPECT_EQ(drag.edges, ResizeEdges(ResizeEdge::right));
        EXPECT_EQ(drag.startFrame, start) << "every step starts from the frame at the press";
    }
    // Comparing differences from the press keeps the checks free of the screen's height and the
    // window's place.
    const Point m0 = delegate.drags[0].startPointer;
    EXPECT_EQ(delegate.pointers[0].x - m0.x, 50);
    EXPECT_EQ(delegate.pointers[1].x - m0.x, 20);
    EXPECT_EQ(delegate.pointers[1].y - m0.y, -7) << "points, y upward";

    // The window ends 20 wider with its left edge in place.
    const Rect end = globalFrame(&f.window);
    EXPECT_EQ(end.x, start.x);
    // 288 + 20 = 308. Steps that added up would have given 288 + 50 + 20 = 358.
    EXPECT_EQ(end.width, 308);
    EXPECT_EQ(delegate.resets, 0);
}

TEST(FrameWindow, CornerGripGrabsTwoEdges) {
    Frame f;
    RecordingDelegate delegate(&f.window, RATIO);
    f.phone->setDelegate(&delegate);
    // Qt's top-left corner of the phone is its top-left grip.
    f.send(f.phone, QEvent::MouseButtonPress, {3, 3}, 1000);
    // The pointer leaves the phone to the left, yet the drag goes on because the button is still
    // held.
    f.send(f.phone, QEvent::MouseMove, {-20, 3}, 1050);
    f.send(f.phone, QEvent::MouseButtonRelease, {-20, 3}, 1100, Qt::NoButton);
    ASSERT_EQ(delegate.drags.size(), 1u);
    EXPECT_EQ(delegate.drags[0].edges, ResizeEdge::left | ResizeEdge::top);
}

TEST(FrameWindow, DoubleClickResetsOnceAndAThirdClickMovesTheWindow) {
    Frame f;
    RecordingDelegate delegate(&f.window, RATIO);
    f.phone->setDelegate(&delegate);

    f.click(f.phone, INSIDE, 1000);
    // Only this double-click event asks for the reset; the press before it does not.
    f.click(f.phone, INSIDE, 1150, true);
    EXPECT_EQ(delegate.resets, 1);

    // A quick third click is a first click: it resets nothing and drags the window.
    const QPoint before = f.window.pos();
    // Comes 150 ms after the second click, so a view that paired any two quick presses would reset
    // again here.
    f.send(f.phone, QEvent::MouseButtonPress, INSIDE, 1300);
    f.send(f.phone, QEvent::MouseMove, INSIDE + QPoint(30, 40), 1350);
    f.send(f.phone, QEvent::MouseButtonRelease, INSIDE + QPoint(30, 40), 1400, Qt::NoButton);
    EXPECT_EQ(delegate.resets, 1);
    EXPECT_EQ(f.window.pos(), before + QPoint(30, 40));

    // Two slow clicks never reset.
    f.click(f.phone, INSIDE, 10000);
    // Two seconds apart and both sent as ordinary presses, so they stay two single clicks.
    f.click(f.phone, INSIDE, 12000);
    EXPECT_EQ(delegate.resets, 1);
    // INSIDE is clear of the grips, so no press in this test may begin an edge drag.
    EXPECT_TRUE(delegate.drags.empty());
}

TEST(FrameWindow, WithoutTheControllerOnlyMovingWorks) {
    Frame f;
    auto delegate = std::make_unique<RecordingDelegate>(&f.window, RATIO);
    f.phone->setDelegate(delegate.get());
    // Destroys the delegate while the phone still refers to it. The phone has to notice and report
    // null, as the clicks and drags below would otherwise reach a dead object.
    delegate.reset();
    EXPECT_EQ(f.phone->delegate(), nullptr);

    const QRect before = f.window.geometry();
    f.click(f.phone, INSIDE, 1000);
    f.click(f.phone, INSIDE, 1100, true);
    f.send(f.phone, QEvent::MouseButtonPress, {283, 300}, 5000);
    f.send(f.phone, QEvent::MouseMove, {333, 300}, 5050);
    f.send(f.phone, QEvent::MouseButtonRelease, {333, 300}, 5100, Qt::NoButton);
    // Neither the double click nor the pull on the right grip changes anything, since both need a
    // delegate to carry them out.
    EXPECT_EQ(f.window.geometry(), before);

    // Moving is done without the delegate, so it still works.
    f.send(f.phone, QEvent::MouseButtonPress, INSIDE, 9000);
    f.send(f.phone, QEvent::MouseMove, INSIDE + QPoint(-10, 5), 9050);
    f.send(f.phone, QEvent::MouseButtonRelease, INSIDE + QPoint(-10, 5), 9100, Qt::NoButton);
    EXPECT_EQ(f.window.pos(), before.topLeft() + QPoint(-10, 5));
}

TEST(FrameWindow, BarDragMovesTheWindowAndTellsOfIt) {
    Frame f;
    int moves = 0;
    QObject::connect(&f.window, &OverlayWindow::moved, [&moves] { ++moves; });
    const QPoint before = f.window.pos();
    f.send(f.bar, QEvent::MouseButtonPress, {20, 50}, 1000);
    f.send(f.bar, QEvent::MouseMove, {25, 30}, 1050);
    f.send(f.bar, QEvent::MouseMove, {45, 20}, 1100);
    f.send(f.bar, QEvent::MouseButtonRelease, {45, 20}, 1150, Qt::NoButton);
    // The whole way from the press at (20, 50) to (45, 20) is (25, -30); the halfway move must not
    // be added to it.
    EXPECT_EQ(f.window.pos(), before + QPoint(25, -30));
    // At least one, because how many signals the two moves give is left open.
    EXPECT_GE(moves, 1);
}

TEST(FrameWindow, CursorFollowsTheZones) {
    Frame f;
    struct Probe {
        QPoint point;
        Qt::CursorShape cursor;
    };
    const std::vector<Probe> probes = {
        {INSIDE, Qt::OpenHandCursor},  {{3, 300}, Qt::SizeHorCursor}, {{144, 3}, Qt::SizeVerCursor},
        {{285, 593}, Qt::CrossCursor}, {{3, 3}, Qt::CrossCursor},
    };
    for (const Probe& p : probes) {
        // A move without a button, so the cursor is chosen from the position alone.
        f.send(f.phone, QEvent::MouseMove, p.point, 1000, Qt::NoButton);
        EXPECT_EQ(f.phone->cursor().shape(), p.cursor) << p.point.x() << "," << p.point.y();
    }
}

TEST(FrameWindow, GlobalScreenRectFollowsTheWindow) {
    Frame f;
    const double h = globalSpaceHeight();
    // The expected rectangle is flipped with this height, so it has to be a real one.
    ASSERT_GT(h, 0);
    // Qt's window top-left (300, 100): the phone's screen area starts 12 in and ends
    // 584 down, so its bottom edge is at h - (100 + 584) in bottom-left points.
    EXPECT_EQ(f.phone->globalScreenRect(), (Rect{312, h - 684, 264, 572}));
}

TEST(FrameWindow, PhoneDrawsTheRingInTheFinishAndTheIsland) {
    PhoneView phone;
    phone.resize(300, 620);
    const auto render = [&phone] {
        QImage image(phone.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Leaving out the window background flag keeps the transparent fill, so the alpha read
        // back is what the phone itself painted.
        phone.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    struct Case {
        const char* name;
        FrameFinish finish;
        QColor expected;
    };
    const RGBColor silver = bezelColor(FrameFinish::silver);
    const std::vector<Case> cases = {
        {"black", FrameFinish::black, QColor::fromRgbF(0, 0, 0, 0.88)},
        {"none still draws a black ring", FrameFinish::none, QColor::fromRgbF(0, 0, 0, 0.88)},
        {"silver", FrameFinish::silver, QColor::fromRgbF(silver.red, silver.green, silver.blue, 0.92)},
    };
    for (const Case& c : cases) {
        phone.setFinish(c.finish);
        // Six in from the left edge and halfway down, on the ring and clear of its corners.
        const QColor ring = render().pixelColor(6, 310);
        // The tolerances absorb the rounding of premultiplied 8-bit channels, where one step is
        // about 0.004.
        EXPECT_NEAR(ring.alphaF(), c.expected.alphaF(), 0.01) << c.name;
        EXPECT_NEAR(ring.redF(), c.expected.redF(), 0.02) << c.name;
        EXPECT_NEAR(ring.blueF(), c.expected.blueF(), 0.02) << c.name;
    }
    EXPECT_LT(render().pixelColor(150, 310).alphaF(), 0.01) << "the screen area is see-through";

    // The island pill: (104.46, 574.43, 91.08, 26.41) in bottom-left points, so its
    // centre lies 620 - 587.6 = 32.4 below the view's top.
    EXPECT_LT(render().pixelColor(150, 32).alphaF(), 0.01);
    phone.setShowIsland(true);
    EXPECT_EQ(render().pixelColor(150, 32), QColor(Qt::black));
    phone.setPlainScreenArea(true);
    EXPECT_LT(render().pixelColor(150, 32).alphaF(), 0.01) << "no island while recording";
}

TEST(ShortTitlePopUp, ClosedFaceShowsTheShortTitle) {
    ShortTitlePopUp popUp;
    popUp.addItems({QStringLiteral("Auto (fits the phone)"), QStringLiteral("1:1 Square (Instagram Post)")});
    popUp.setCurrentIndex(1);
    // With no short title set, the face falls back to the selected item's own text.
    EXPECT_EQ(popUp.displayedTitle(), QStringLiteral("1:1 Square (Instagram Post)"));

    popUp.setShortTitle(QStringLiteral("1:1"));
    EXPECT_EQ(popUp.displayedTitle(), QStringLiteral("1:1"));
    EXPECT_EQ(popUp.itemText(1), QStringLiteral("1:1 Square (Instagram Post)"))
        << "the list keeps its titles";

    popUp.setItemText(1, QString());
    EXPECT_EQ(popUp.displayedTitle(), QStringLiteral("1:1")) << "an empty selected title";
    popUp.resize(120, 24);
    // Grabbing paints the widget, so this runs its drawing while the selected title is empty.
    EXPECT_FALSE(popUp.grab().isNull());

    // Clearing the short title brings the fallback back; item 0 is chosen because item 1 is now
    // empty.
    popUp.setShortTitle(std::nullopt);
    popUp.setCurrentIndex(0);
    EXPECT_EQ(popUp.displayedTitle(), QStringLiteral("Auto (fits the phone)"));
}
