/*
 * Carries a composite from input files to a saved PNG: images are loaded at one pixel per unit,
 * drawn by a caller's routine on a fresh canvas over a chosen pair of backdrop colours, and
 * written out. The functions share no state. Loading and canvas creation report failure as an
 * empty optional, whereas writing and the phone render throw.
 */
#include "style/CompositeHelpers.h"

#include "platform/ImageFile.h"
#include "platform/Memory.h"
#include "style/CaptureError.h"
#include "style/MockupRenderer.h"

#include <cerrno>
#include <cstring>

namespace {

// 72 dots per inch in dots per metre: one point per pixel.
constexpr int POINT_PER_PIXEL_DOTS_PER_METRE = 2835;

} // namespace

// Without a backdrop a fixed dark pair stands in; a custom colour fills both ends, so a gradient
// between them is flat.
BackdropColors currentBackdropColors(const StyleConfig& style) {
    switch (style.backdrop) {
    case Backdrop::none:
        return {styleRGB(44, 48, 60), styleRGB(22, 24, 32)};
    case Backdrop::custom:
        return {style.customBackdropColor, style.customBackdropColor};
    default:
        return {topColor(style.backdrop), bottomColor(style.backdrop)};
    }
}

std::optional<PixelSizedImage> pixelSizedImage(const QString& path) {
    std::optional<QImage> image = readImageFile(path);
    if (!image) return std::nullopt;
    QImage pixels = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(1.0);
    return PixelSizedImage{pixels, pixels.width(), pixels.height()};
}

std::optional<QImage> canvasImage(int width, int height, const CanvasDrawing& draw) {
    if (width <= 0 || height <= 0 || !withinImageLimits(width, height)) return std::nullopt;
    // Zero-filled by the system, and so already transparent; its own mapping spares a
    // fault per small page of a fresh canvas, which costs more than drawing it.
    QImage canvas = imageInOwnMemory(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    // Set before the painter begins, since Qt converts point sizes through the device's
    // resolution.
    canvas.setDotsPerMeterX(POINT_PER_PIXEL_DOTS_PER_METRE);
    canvas.setDotsPerMeterY(POINT_PER_PIXEL_DOTS_PER_METRE);
    // Calling an empty std::function would throw, so the blank canvas is returned first.
    if (!draw) return canvas;
    {
        // The inner block ends painting before the canvas is handed to the result.
        QPainter painter;
        if (!painter.begin(&canvas)) return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The height is what flips y: on a canvas 100 high, a rectangle at y 10 and 20 high gets
        // the Qt top 70.
        Canvas target{painter, double(height)};
        draw(target, QRectF(0, 0, width, height));
    }
    return canvas;
}

void writePNGImage(const QImage& image, const QString& path) {
    if (image.isNull()) throw CaptureError::cannotCreateImage();
    switch (writePngFile(image, path)) {
    case PngWriteResult::written:
        return;
    case PngWriteResult::encodingFailed:
        throw CaptureError::cannotCreateImage();
    case PngWriteResult::writeFailed: {
        // Copied at once, because building the message may itself change errno.
        const int error = errno;
        throw FileWriteError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    }
}

QImage phoneOnlyRender(const QString& source, const StyleConfig& style) {
    const std::optional<QImage> image = readImageFile(source);
    if (!image) throw CaptureError::unreadableImage();
    StyleConfig phoneOnly = style;
    phoneOnly.backdrop = Backdrop::none;
    phoneOnly.canvas = CanvasSize::auto_;
    QImage render = renderPhoneMockup(*image, phoneOnly);
    // A null render means an oversized canvas or failed painting.
    if (render.isNull()) throw CaptureError::cannotCreateImage();
    return render;
}
