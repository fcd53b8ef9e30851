#pragma once
// The one conversion between Qt's logical pixels ("points") and X pixels. Qt keeps each
// screen's top-left corner at its X-pixel position and scales only within a screen, so
// the conversion depends on the screen: X pixel = (point − the screen's logical origin)
// × its ratio + its X-pixel origin, and back. Both spaces here have their origin at the
// top left of the root window and y growing down.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// One screen as Qt and the X server see it.
struct ScreenSpace {
    QRectF points;       // Qt's global logical geometry
    QPointF pixelOrigin; // its top-left corner in X pixels
    double ratio = 1;    // X pixels per point

    QRectF pixels() const { return {pixelOrigin, points.size() * ratio}; }
    QPointF toPixels(QPointF point) const { return (point - points.topLeft()) * ratio + pixelOrigin; }
    QPointF toPoints(QPointF pixel) const { return (pixel - pixelOrigin) / ratio + points.topLeft(); }
    QRectF toPixels(const QRectF& r) const { return {toPixels(r.topLeft()), r.size() * ratio}; }
    QRectF toPoints(const QRectF& r) const { return {toPoints(r.topLeft()), r.size() / ratio}; }
};

class ScreenPixelMap {
  public:
    explicit ScreenPixelMap(std::vector<ScreenSpace> screens);
    // The screens of this session now; none without a screen.
    static ScreenPixelMap current();

    const std::vector<ScreenSpace>& screens() const { return screens_; }
    // The screen holding most of `rect`, else the one nearest to its centre; none when
    // there is no screen. `rect` is in points or in X pixels.
    const ScreenSpace* screenForPoints(const QRectF& rect) const;
    const ScreenSpace* screenForPixels(const QRectF& rect) const;

    // A rectangle converted on the screen that holds most of it; unchanged without a
    // screen.
    QRectF toPixels(const QRectF& points) const;
    QRectF toPoints(const QRectF& pixels) const;

  private:
    std::vector<ScreenSpace> screens_;
};

// Whole pixels: each edge rounded on its own, halves away from zero, so that
// neighbouring rectangles stay edge to edge.
QRect wholePixels(const QRectF& rect);

// The top-left corner of a top-level window's contents in X pixels, as the X server has
// it (not rounded through points); none off X11 or for a window not yet created.
std::optional<QPoint> windowPixelOrigin(const QWidget* window);

// `area` (points, in `window`'s own coordinates, top-left origin) in X pixels of the
// root window: from the window's real X-pixel position, scaled by the ratio Qt draws the
// window at.
QRect windowAreaInPixels(const QWidget* window, const QRectF& area);

// The size of a top-level window's contents in X pixels, as the X server has it now;
// none off X11 or for a window not yet created.
std::optional<QSize> windowPixelSize(const QWidget* window);

// Asks the X server to give a top-level window `size` X pixels, its top-left corner
// staying where it is. False off X11 or for a window not yet created.
bool resizeWindowInPixels(const QWidget* window, QSize size);

// Calls `changed` on the main thread each time the X server reports that `window`'s X
// window changed place or size, including changes Qt sees none in (a new size in X
// pixels that Qt converts to the size in points it already had). For as long as
// `window` lives; does nothing off X11.
void watchWindowGeometry(QWidget* window, std::function<void()> changed);
