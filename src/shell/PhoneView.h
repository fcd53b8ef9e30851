#pragma once
// The phone: a bezel ring around a see-through screen area, with an optional island.
// It is also the frame's handle: a drag on an edge grip resizes the window through the
// delegate, a drag elsewhere moves it, a double-click resets its size.
//
// Geometry accessors use the view's own coordinates in points with the origin at the
// bottom left, y upward (Geometry.h); Qt-facing accessors say so.
#include "shell/FrameGeometry.h"
#include "shell/PhoneGeometry.h"
#include "shell/WindowDrag.h"
#include "style/StyleConfig.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <optional>

class FrameWindowDelegate;

class PhoneView : public QWidget {
    Q_OBJECT
  public:
    explicit PhoneView(QWidget* parent = nullptr);

    // The controller that resets and resizes the frame. Not owned. When the delegate is
    // a QObject the view notices its destruction and then behaves as without one (a
    // double-click and an edge drag do nothing, a move still works); any other delegate
    // must outlive the view.
    void setDelegate(FrameWindowDelegate* delegate);
    FrameWindowDelegate* delegate() const;

    // The phone's screen area: the bounds inset by BEZEL, in view points (bottom left).
    Rect screenRect() const;
    // The screen area in global points (bottom-left origin, see ScreenCoordinates.h).
    Rect globalScreenRect() const;

    FrameFinish finish() const { return finish_; }
    void setFinish(FrameFinish finish);
    bool showIsland() const { return showIsland_; }
    void setShowIsland(bool show);

    // While a recording or Scene Snap watches the screen area, the hole is the plain
    // screen rectangle and the island is not drawn, so no pixel of ours is in a grab.
    bool plainScreenArea() const { return plainScreenArea_; }
    void setPlainScreenArea(bool plain);

    // The part of the view that belongs to the window (Qt view coordinates): the rounded
    // phone outline without the screen area's hole, the island included when drawn.
    QRegion opaqueRegion() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    Size boundsSize() const { return {double(width()), double(height())}; }
    bool islandDrawn() const { return showIsland_ && !plainScreenArea_; }
    void shapeChanged();

    FrameWindowDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;

    ClickRule clicks_;
    FrameFinish finish_ = FrameFinish::black;
    bool showIsland_ = false;
    bool plainScreenArea_ = false;

    WindowDrag move_;
    std::optional<EdgeDrag> edgeDrag_;
};
