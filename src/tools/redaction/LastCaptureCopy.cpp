#include "tools/redaction/LastCaptureCopy.h"

#include "platform/ImageFile.h"
#include "tools/redaction/PixelatedCopy.h"

std::optional<LastCaptureImage> readLastCapture(const ImageToolServices& services) {
    const std::optional<QString> path = services.lastCapture ? services.lastCapture() : std::nullopt;
    if (!path || path->isEmpty()) return std::nullopt;
    std::optional<QImage> image = readImageFile(*path);
    if (!image || image->isNull()) return std::nullopt;
    return LastCaptureImage{*path, std::move(*image)};
}

void writePixelatedCopy(const ImageToolServices& services, const LastCaptureImage& capture,
                        const std::vector<PixelationBox>& boxes, const PixelatedCopyTexts& texts,
                        std::optional<int> items) {
    if (boxes.empty()) {
        services.flash(texts.nothingFound);
        return;
    }
    int hidden = 0;
    const QImage copy = pixelatedImage(capture.image, boxes, &hidden);
    if (copy.isNull() || copy.size() != capture.image.size()) {
        services.flash(texts.failed);
        return;
    }
    if (hidden == 0) { // every box lay outside the picture
        services.flash(texts.nothingFound);
        return;
    }
    const QString path = pixelatedCopyPath(capture.path, texts.suffix);
    if (writePngFile(copy, path) != PngWriteResult::written) {
        services.flash(texts.failed);
        return;
    }
    services.setLastCapture(path);
    services.recordHistory(path);
    services.flash(texts.done(items && *items > 0 ? *items : hidden));
}
