#pragma once
// The mockup renderer: draws a framed phone mockup onto a canvas, whole or a band of rows
// at a time. It reads and writes no file; createPhoneMockup (style/MockupPipeline.h)
// decodes a file, draws it through this in stripes, encodes and writes.
#include "style/MockupGeometry.h"
#include "style/StyleConfig.h"

#include <QImage>

#include <vector>

class QPainter;
class QRect;
class QRectF;

// Draws the mockup of a source in a style onto a canvas of its geometry's size (ARGB32
// premultiplied, transparent to begin with), a band of canvas rows (Qt coordinates) at a
// time: a band's frame first, then its screen. Bands that do not overlap may be drawn at
// once on different threads; the canvas's own pixels are written, so it must not be
// shared with another image meanwhile. Each call returns false when it cannot paint.
class MockupRenderer {
  public:
    MockupRenderer(MockupGeometry geometry, const StyleConfig& style);

    const MockupGeometry& geometry() const { return g_; }
    // A fully transparent canvas of the mockup's size; null when it cannot be allocated.
    QImage blankCanvas() const;
    // Everything beneath the screen (backdrop, buttons, shadow, body): it needs only the
    // geometry, not the source's pixels.
    bool drawFrame(const QImage& canvas, const QRect& rows) const;
    // The screen content and the island over the frame: the source need only be final in
    // the rows these canvas rows show, from sourceTop() down.
    bool drawScreen(const QImage& canvas, const QImage& source, const QRect& rows) const;
    // Whether `rows` touch the screen or the island, antialiased edges included: only
    // those rows need the source.
    bool showsScreen(const QRect& rows) const;
    // The canvas row (Qt coordinates) that the source's first row lands on.
    int sourceTop() const;

  private:
    MockupGeometry g_;
    StyleConfig style_;
    int screenTop_ = 0;
    int screenEnd_ = 0;
};

// The bands a canvas `canvasHeight` rows high is drawn in, as the row after each: at most
// 16, of at least 128 rows unless the canvas is lower, of equal heights to within a row.
// Every road draws a mockup in these bands, so that all give the very same pixels: Qt's
// antialiasing of an edge near the border of the image it paints on can differ by a level
// from that of the same edge elsewhere.
std::vector<int> mockupBandEnds(int canvasHeight);

// The mockup canvas (ARGB32 premultiplied) for a decoded source, the very pixels that
// createPhoneMockup draws; a null image when the canvas is beyond the image limits or
// cannot be allocated. Reentrant.
QImage renderPhoneMockup(const QImage& source, const StyleConfig& style);

// Fills `rect` (canvas coordinates, origin bottom left, y up, on a canvas
// `canvasHeight` pixels high) with 96 bands from `bottom` to `top`, each colour's
// alpha ignored. Draws under the painter's current clip.
void drawVerticalGradient(QPainter& painter, double canvasHeight, const QRectF& rect, const RGBColor& top,
                          const RGBColor& bottom);

