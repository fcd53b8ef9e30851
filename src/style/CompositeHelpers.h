#pragma once
// Small image routines the composite exports draw with. Each takes the style it
// reads as an argument: the controller passes its live style, on the main thread.
#include "style/StyleConfig.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// The backdrop pair a composite is painted on; never transparent.
struct BackdropColors {
    RGBColor top;
    RGBColor bottom;
};
BackdropColors currentBackdropColors(const StyleConfig& style);

// An image whose size equals its pixel size (device pixel ratio 1), so drawing it at
// its size maps one pixel to one canvas pixel.
struct PixelSizedImage {
    QImage image;
    int width = 0;
    int height = 0;
};
// The decoded image at path, EXIF orientation applied; none for any failure.
std::optional<PixelSizedImage> pixelSizedImage(const QString& path);

// What a canvas drawing routine draws on. Canvas coordinates are pixels with the origin
// at the bottom left and y up; qtRect and qtPoint are the one conversion to the
// painter's top-left coordinates.
struct Canvas {
    QPainter& painter;
    double height;

    QRectF qtRect(const QRectF& rect) const {
        return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
    }
    QPointF qtPoint(const QPointF& point) const { return {point.x(), height - point.y()}; }
};
using CanvasDrawing = std::function<void(Canvas& canvas, const QRectF& bounds)>;

// A transparent ARGB32 premultiplied canvas of width x height pixels at 72 dpi, so that a
// font's point size is its size in canvas pixels, on which draw runs once, with
// antialiasing, smooth image scaling and text antialiasing on and bounds
// (0, 0, width, height); an empty draw leaves the canvas blank. None, without allocating
// or drawing, when the size is not positive or beyond the image limits, and none when
// the memory or the painter cannot be had.
std::optional<QImage> canvasImage(int width, int height, const CanvasDrawing& draw);

// A failed file write, carrying the file system's own message.
class FileWriteError : public std::runtime_error {
  public:
    explicit FileWriteError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Writes image as PNG to path atomically, replacing an existing file. Throws
// CaptureError::cannotCreateImage for a null image or one that cannot be encoded, and
// FileWriteError when the file cannot be written.
void writePNGImage(const QImage& image, const QString& path);

// The image at source framed as the phone alone on transparency: style with backdrop
// none and the canvas that follows the phone, rendered in memory. Throws
// CaptureError::unreadableImage when the source cannot be read and
// CaptureError::cannotCreateImage when the render cannot be made. Reentrant.
QImage phoneOnlyRender(const QString& source, const StyleConfig& style);
