#pragma once
// The small floating red "Stop" pill shown while a recording runs: above other windows,
// never taking the focus, its button blinking every 0.7 s. Where no compositor shows what
// lies under a window through its transparent pixels, the window itself is cut to the
// pill's shape.
#include "platform/Compositor.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPushButton;

class StopPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds BLINK_INTERVAL{700};

    static constexpr double CORNER_RADIUS = 20;

    // `alphaShows`: a compositor runs, so transparent corners show what lies under them.
    explicit StopPanel(bool alphaShows = compositingManagerRunning());

    // The button's opacity now: 1.0, then 0.55 after the first tick, and so on.
    double buttonOpacity() const;
    QPushButton* button() const { return button_; }

  signals:
    // The button was clicked.
    void stopRequested();

  private:
    void blink();

    QPushButton* button_;
    QGraphicsOpacityEffect* opacity_;
    QTimer blinkTimer_;
};
