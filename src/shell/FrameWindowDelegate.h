#pragma once
// What the frame window's views ask of the frame window's controller. The views hold it
// without owning it (see PhoneView::setDelegate); the controller implements it.
#include "core/Geometry.h"
#include "shell/FrameGeometry.h"

class FrameWindowDelegate {
  public:
    // A double-click on the phone: Reset Default Size.
    virtual void resetDefaultSize() = 0;
    // One step of an edge drag on the phone: the pointer is now at `pointer` (global
    // points, bottom-left origin). The controller sets the window to edgeDragFrame() of
    // `drag` and `pointer` and lays the views out again. Called on every pointer move
    // while the left button stays down, each time with the drag's same start.
    virtual void resizeWindow(const EdgeDrag& drag, Point pointer) = 0;
    // While true the views start no move and no edge drag (a recording runs).
    virtual bool geometryLocked() const { return false; }

  protected:
    ~FrameWindowDelegate() = default;
};
