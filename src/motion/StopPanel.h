#pragma once
// The small floating red "Stop" pill shown while a recording runs: above other windows,
// never taking the focus, its button blinking every 0.7 s.
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPushButton;

class StopPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds BLINK_INTERVAL{700};

    StopPanel();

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
