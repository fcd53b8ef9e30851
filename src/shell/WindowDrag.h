#pragma once
// Moves a top-level window with the pointer while a mouse button is held, from the
// press's window position and pointer, under Qt's implicit mouse grab.
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class WindowDrag {
  public:
    // `globalPointer` in Qt's global coordinates.
    void begin(QWidget* window, QPointF globalPointer);
    // Returns false when no drag is running.
    bool moveTo(QPointF globalPointer);
    void end() { window_ = nullptr; }
    bool isActive() const { return !window_.isNull(); }

  private:
    QPointer<QWidget> window_;
    QPoint startPosition_;
    QPointF startPointer_;
};
