#pragma once
// What the features need of the frame window, which the shell builds and owns. Every
// Rect is in global points with the origin at the bottom left (Geometry.h). Main thread.
#include "core/Geometry.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

class FrameWindowControl {
  public:
    // The frame window; none before start-up has built it.
    virtual QWidget* frameWindow() const = 0;
    // The screen the frame window is on, else the primary screen; none without screens.
    virtual QScreen* frameScreen() const = 0;
    // The phone's screen area in global points.
    virtual Rect phoneScreenAreaOnScreen() const = 0;
    // The same area in X pixels, origin at the top left of the root window: what a grab
    // of it reads.
    virtual QRect phoneScreenAreaInPixels() const = 0;
    // X pixels per point on the frame window's screen.
    virtual double backingScale() const = 0;
    // Width over height of the phone's screen area as shown.
    virtual double screenRatio() const = 0;
    // The visible frame of the frame window's screen (else the primary screen's).
    virtual std::optional<Rect> visibleFrame() const = 0;
    // Whether the bar is laid out above the phone.
    virtual bool barAbovePhone() const = 0;
    virtual void setBarAbovePhone(bool above) = 0;
    // Moves and sizes the frame window, at once or in a short animation; `placed` runs once
    // the frame stands there and its views are laid out again (which rewrites the bar's size
    // label, so a status message belongs in it).
    virtual void placeFrame(const Rect& frame, bool animated, std::function<void()> placed = {}) = 0;
    virtual void hideFrame() = 0;
    // Shows the frame window as the active window, in front of other programs' windows.
    virtual void bringFrameToFront() = 0;
    // Shows a status message in the bar's size label, whole; the size text comes back
    // 2.5 s after the message was first drawn. Messages that come while the frame cannot
    // be seen wait and show in turn.
    virtual void flash(const QString& message) = 0;
    // While a recording watches the screen area, the hole is the plain screen rectangle
    // and the island is not drawn, so no pixel of ours is in a grab.
    virtual void setPlainScreenArea(bool plain) = 0;
    // While a recording runs, every command that moves or sizes the frame is refused.
    virtual bool geometryLocked() const = 0;

  protected:
    ~FrameWindowControl() = default;
};
