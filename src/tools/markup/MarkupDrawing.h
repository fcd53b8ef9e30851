#pragma once
// Drawing markup shapes over a picture: the live canvas (without a blur source, blur
// boxes as a placeholder) and the saved copy (with the picture as blur source). The
// numbers each shape is drawn with are pure functions, in the shapes' space: image
// pixels, origin at the bottom left, y up. Main thread (fonts).
#include "tools/markup/MarkupModel.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <climits>
#include <vector>

struct ArrowGeometry {
    double lineWidth = 0;
    QPointF tip;
    // The head's two back corners; the filled head is tip, p1, p2.
    QPointF p1;
    QPointF p2;
};
ArrowGeometry arrowGeometry(const ArrowShape& arrow, double imageWidth);

// The stamp's font size in image pixels: it follows the image's width only.
double stampFontSize(double imageWidth, MarkupTextSize size);
// The side of a blur box's square cells in the saved copy.
double blurCellSize(double rectWidth);
double highlightCornerRadius(double rectHeight);
// The bands around a spotlight box that have area: above, below, left, right. Together
// they are the picture outside the box.
std::vector<QRectF> spotlightBands(const QRectF& rect, const QSizeF& imageSize);
double placeholderOutlineWidth(double imageWidth);
double placeholderLabelFontSize(double imageWidth);
constexpr double HIGHLIGHT_ALPHA = 0.35;
constexpr double SPOTLIGHT_ALPHA = 0.55;

// Where a shape draws: the painter's transform maps one unit to one image pixel with
// the origin at the image's top-left corner (Qt's), and `imageSize` is the picture's
// pixel size, the one place where shapes' bottom-left coordinates turn into Qt's.
// `blurSource`, when given, is the picture as opened, the same size.
struct MarkupSurface {
    QPainter& painter;
    QSizeF imageSize;
    const QImage* blurSource = nullptr;
    // The boxes of the spotlights drawn so far: a blur box drawn later shows the picture
    // as dimmed as it lies around the box.
    std::vector<QRectF> spotlightsDrawn;

    QPointF qtPoint(const QPointF& p) const { return {p.x(), imageSize.height() - p.y()}; }
    QRectF qtRect(const QRectF& r) const {
        return {r.x(), imageSize.height() - r.y() - r.height(), r.width(), r.height()};
    }
};

// The one interface every shape has: draw it over what is drawn, and the area it
// changes (shape space).
void draw(const ArrowShape& shape, MarkupSurface& surface);
void draw(const TextShape& shape, MarkupSurface& surface);
void draw(const BlurShape& shape, MarkupSurface& surface);
void draw(const HighlightShape& shape, MarkupSurface& surface);
void draw(const SpotlightShape& shape, MarkupSurface& surface);
void draw(const MarkupShape& shape, MarkupSurface& surface);
QRectF bounds(const ArrowShape& shape, const QSizeF& imageSize);
QRectF bounds(const TextShape& shape, const QSizeF& imageSize);
QRectF bounds(const BlurShape& shape, const QSizeF& imageSize);
QRectF bounds(const HighlightShape& shape, const QSizeF& imageSize);
QRectF bounds(const SpotlightShape& shape, const QSizeF& imageSize);
QRectF bounds(const MarkupShape& shape, const QSizeF& imageSize);

// The pixels that drawing a shape other than a spotlight may change, in Qt pixel
// coordinates (origin top left) of an image of `imageSize`, antialiased edges and any
// ink of a text stamp outside its line box included; clamped to the image. `device`:
// the one drawn on, whose resolution sizes the stamp's font.
QRect paintedPixels(const MarkupShape& shape, const QSizeF& imageSize, const QPaintDevice* device);

// Draws the shapes oldest first, each over what is already drawn. With `blurSource`
// blur boxes are pixelated from it and replace the marks under them, dimmed by the
// spotlights drawn before them as the picture was; without, they show the see-through
// "PIXELATE" placeholder. A spotlight dims all outside its box as one region: a pixel
// is dimmed by the share of it that lies outside.
void drawMarkupShapes(QPainter& painter, const std::vector<MarkupShape>& shapes, const QSizeF& imageSize,
                      const QImage* blurSource);

// The dimming of a list of spotlights over one ARGB32 premultiplied image, laid on its
// pixels directly rather than through a painter: any run of consecutive spotlights over
// any rows in one pass, each pixel dimmed in turn by black at the spotlight's alpha
// times the share of the pixel outside its box, blended as Qt's solid fills round (a
// pixel dimmed k times in full is looked up once). Made on any thread; apply() is
// reentrant and runs on several threads at once.
class SpotlightDims {
  public:
    SpotlightDims(const std::vector<SpotlightShape>& spotlights, const QSizeF& imageSize);

    int count() const { return int(boxes_.size()); }
    // Dims rows [top, bottom) (Qt rows), columns [left, right), of the image whose first
    // row is at `bits` by spotlights [from, to), oldest first.
    void apply(uchar* bits, qsizetype bytesPerLine, int from, int to, int top, int bottom, int left = 0,
               int right = INT_MAX) const;

  private:
    // A spotlight's box clipped to the image, Qt pixel coordinates: its exact edges and
    // the whole pixels it touches. No row is touched when nothing of it is left.
    struct Box {
        double left, top, right, bottom;
        int firstColumn, endColumn, firstRow, endRow;
    };
    // One stretch of a row over which every pixel gets the same dims.
    struct Segment {
        int left, right;
        // Dimmed `fullDims` times at the full alpha, or by `alphas` in turn when some
        // cover the pixel in part.
        int fullDims;
        std::vector<uchar> alphas;
    };
    std::vector<Segment> rowProgram(int row, int from, int to) const;

    int width_ = 0;
    std::vector<Box> boxes_;
    // [k][v]: a colour or alpha byte after k full dims.
    std::vector<std::array<uchar, 256>> colourSteps_;
    std::vector<std::array<uchar, 256>> alphaSteps_;
};
