#pragma once
// The full-screen overlay in which the user drags out the content to frame.
#include "core/Geometry.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <optional>

class ContentSelectionView;

class ContentSelectionWindow : public QWidget {
    Q_OBJECT
  public:
    // Receives the chosen rectangle in global coordinates (points, origin at the bottom
    // left of the primary screen, y up), converted while the overlay is still open, or
    // none when the selection is cancelled or too small. Called at most once, from the
    // view's event handling: close the overlay in a later turn of the event loop.
    using Completion = std::function<void(std::optional<Rect>)>;

    // A frameless, stay-on-top overlay over the whole of `screen` (panels included).
    ContentSelectionWindow(QScreen* screen, double ratio, Completion completion);

    // Shows the overlay over its screen and takes the keyboard. Without a compositor
    // the screen is grabbed first and drawn under the dimming, so the overlay is never
    // a black sheet; the overlay then shows only a moment later, once windows hidden
    // just before are gone from the screen.
    void open();

    QScreen* coveredScreen() const { return screen_; }
    ContentSelectionView* view() const { return view_; }

  private:
    void show();

    QPointer<QScreen> screen_;
    // The covered screen's frame in global bottom-left points, fixed at construction.
    Rect screenFrame_;
    ContentSelectionView* view_;
};
