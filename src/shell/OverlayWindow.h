#pragma once
// The frame window: a borderless, see-through top-level window that stays above other
// windows and can become the active window. Its shape (an X11 window shape where the
// platform has one) is the union of its views' opaque regions, so the phone's screen
// area and the gap beside the bar show, and pass clicks to, whatever lies under them,
// with or without a compositor.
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

  signals:
    // The window was just shown (mapped). A window manager forgets the window's
    // desktop and state whenever it is hidden, so they are set again each time.
    void shown();
    // The window moved (by the user's drag or by a new frame).
    void moved();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
