#pragma once
// The dark rounded control bar. A press on it outside its controls moves the window.
#include "shell/WindowDrag.h"

class FrameWindowDelegate;

#include <QRegion>
#include <QWidget>

class BarView : public QWidget {
    Q_OBJECT
  public:
    explicit BarView(QWidget* parent = nullptr);

    // The rounded bar (Qt view coordinates): what of the view belongs to the window.
    QRegion opaqueRegion() const;

    // Asked whether the window may be moved now; not owned, outlives the view. None:
    // always.
    void setDelegate(const FrameWindowDelegate* delegate) { delegate_ = delegate; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void shapeChanged();

    WindowDrag move_;
    const FrameWindowDelegate* delegate_ = nullptr;
};
