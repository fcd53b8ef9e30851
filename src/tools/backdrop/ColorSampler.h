#pragma once
// The screen colour sampler: one full-screen overlay per screen over a frozen grab of
// it, with a magnified loupe and the hex value under the pointer. A click picks the
// colour under the pointer; Esc or a right click cancels. Main thread.
#include "style/StyleConfig.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <optional>

class ColorSamplerOverlay;

// The pixel of a screen's grab under a point of the overlay covering that screen
// (Qt's logical coordinates, origin at the overlay's top-left corner), clamped to the
// grab: logical points scale by the screen's device pixel ratio.
QPoint grabPixel(const QPointF& overlayPoint, double devicePixelRatio, const QSize& grabSize);

class ColorSampler : public QObject {
    Q_OBJECT
  public:
    explicit ColorSampler(QObject* parent = nullptr);
    ~ColorSampler() override;

    // Grabs every screen a moment later and covers each with its overlay. Ends at once
    // (in a later turn of the event loop) when a grab fails.
    void start();

    // Ends the sampling: the overlays go, then `finished` is emitted.
    void finish(std::optional<RGBColor> picked);

    bool isFinished() const { return finished_; }
    const QList<ColorSamplerOverlay*>& overlays() const { return overlays_; }

  signals:
    // The picked colour (alpha as grabbed), or none when cancelled or when a screen could
    // not be grabbed. Emitted once.
    void finished(std::optional<RGBColor> picked);

  private:
    void showOverlays();

    QList<ColorSamplerOverlay*> overlays_;
    bool finished_ = false;
};

// The overlay of one screen; exposed for the tests that click on it.
class ColorSamplerOverlay : public QWidget {
    Q_OBJECT
  public:
    ColorSamplerOverlay(QScreen* screen, const QImage& grab, ColorSampler* sampler);

    QScreen* coveredScreen() const { return screen_; }
    // The grabbed colour under a point of this overlay.
    RGBColor colorAt(const QPointF& overlayPoint) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void drawLoupe(QPainter& painter, const QPoint& pointer) const;

    QPointer<QScreen> screen_;
    QImage grab_;
    QPointer<ColorSampler> sampler_;
    std::optional<QPoint> pointer_;
};
