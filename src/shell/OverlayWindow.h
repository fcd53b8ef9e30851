#pragma once
// The frame window: a borderless, see-through top-level window that stays above other
// windows and can become the active window. Its shape (an X11 window shape where the
// platform has one) is the union of its views' opaque regions, so the phone's screen
// area and the gap beside the bar show, and pass clicks to, whatever lies under them,
// with or without a compositor.
//
// Its size is in points. When another program (or the window manager) moves it onto a
// screen of another scale, Qt keeps its size in X pixels and changes its size in
// points; the window then takes back its size in points, as it does when the user drags
// it there, so the frame's layout and the see-through area stay whole. After every
// change of place, size or screen the X server's window is checked against the size Qt
// lays the window out at: Qt converts a geometry from the X server at the scale of the
// screen the window is on when it arrives, so a move across can leave the two apart
// with no resize to tell.
#include <QElapsedTimer>
#include <QSize>
#include <QWidget>

class OverlayWindow : public QWidget {
    Q_OBJECT
  public:
    explicit OverlayWindow(QWidget* parent = nullptr);

    // Recomputes the window's shape from its child views: a PhoneView or BarView adds
    // its opaque region, any other visible child its whole rectangle. The views call
    // it whenever their size, place or shape changes.
    void updateShape();

    void setVisible(bool visible) override;

    // The size our own code last gave the window (points). While the window crosses to a
    // screen of another scale Qt can hold another one for a moment.
    QSize sizeInPoints() const { return sizeInPoints_.isEmpty() ? size() : sizeInPoints_; }

  signals:
    // The window was just shown (mapped). A window manager forgets the window's
    // desktop and state whenever it is hidden, so they are set again each time.
    void shown();
    // The window moved (by the user's drag or by a new frame).
    void moved();
    // The window's size in points changed, by our own code or the window system: its
    // views are laid out again.
    void resized();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Runs keepSizeInPoints once the window system's events at hand are taken in.
    void checkSizeSoon();
    // Brings the X server's window and Qt's idea of it to the size in points our own
    // code last gave, at the scale Qt draws the window at now.
    void keepSizeInPoints();
    void screenChanged();
    // Qt applies a shape in X pixels at the ratio of the moment and does not redo it
    // when the ratio changes.
    void reapplyShapeAtCurrentRatio();

    // The size our own code last gave the window (points).
    QSize sizeInPoints_;
    // Sizes taken back in a row, since our own code last moved or sized the window or a
    // second passed: near the border of two screens a new size moves the window's
    // centre, and so its screen, which can go back and forth.
    int sizesTakenBack_ = 0;
    QElapsedTimer lastSizeTakenBack_;
    bool checkPending_ = false;
    // Set while keepSizeInPoints resizes the window through Qt.
    bool takingBackSize_ = false;
    double shapeRatio_ = 0;
};
