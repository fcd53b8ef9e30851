#include "style/CompositeHelpers.h"

#include "platform/ImageFile.h"
#include "platform/TempFolder.h"
#include "style/CaptureError.h"
#include "style/MockupRenderer.h"

#include <cerrno>
#include <cstring>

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
    if (width <= 0 || height <= 0) return std::nullopt;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    {
        QPainter painter;
        if (!painter.begin(&canvas)) return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
        const int error = errno;
        throw FileWriteError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    }
}

QString phoneOnlyRender(const QString& source, const StyleConfig& style) {
    StyleConfig phoneOnly = style;
    phoneOnly.backdrop = Backdrop::none;
    phoneOnly.canvas = CanvasSize::auto_;
    const auto destination = temporaryFilePath(QStringLiteral("phone-only-"));
    // Without a private folder the render has nowhere safe to go: a failed save.
    if (!destination) throw CaptureError::cannotSaveImage();
    createPhoneMockup(source, *destination, phoneOnly);
    return *destination;
}
