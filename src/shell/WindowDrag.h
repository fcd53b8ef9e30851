#pragma once
// Moves a top-level window with the pointer while a mouse button is held, under Qt's
// implicit mouse grab: the point of the window pressed stays under the pointer.
#include <QPointF>
#include <QPointer>
#include <QSize>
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
    // The pressed point in the window's own points. Qt's global points jump where two
    // screens of different scales meet, so a pointer's travel measured in them would
    // carry the window away from the pointer on the way across.
    QPointF grip_;
    QSize size_;
};
