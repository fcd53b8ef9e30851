/*
 * Decodes the last output file afresh on each call, so an unset or empty path or an unreadable
 * file gives nullopt.
 */
#include "core/LastCaptureImage.h"

#include "core/LastCapture.h"
#include "platform/ImageFile.h"

std::optional<LastCaptureImage> readLastCapture(const LastCapture& lastCapture) {
    const std::optional<QString>& path = lastCapture.lastOutputURL;
    if (!path || path->isEmpty()) return std::nullopt;
    std::optional<QImage> image = readImageFile(*path);
    if (!image || image->isNull()) return std::nullopt;
    return LastCaptureImage{*path, std::move(*image)};
}
