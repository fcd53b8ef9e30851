#pragma once
// The steps that grab text, auto-redaction and face blur share on the main thread:
// reading the last capture, and writing a pixelated copy beside it.
#include "tools/redaction/ImageToolServices.h"
#include "tools/redaction/RedactionBoxes.h"

#include <QImage>

#include <functional>
#include <optional>

struct LastCaptureImage {
    QString path;
    QImage image;
};

// The last capture's file and pixels; none when there is no last capture, or its file
// is gone or cannot be read as an image (also one beyond the image size limits).
std::optional<LastCaptureImage> readLastCapture(const ImageToolServices& services);

struct PixelatedCopyTexts {
    QString suffix;                   // "-redacted"
    QString nothingFound;             // flashed when there are no boxes
    QString failed;                   // flashed when the copy cannot be made or written
    std::function<QString(int)> done; // the success message for a count of boxes
};

// Pixelates `boxes` of the capture into "<name><suffix>.png" beside it, written
// atomically; then makes it the last capture, records it in the history and flashes the
// count: `items` when given (the things hidden, which boxes may share or split), else
// the boxes that covered any pixel. One message whatever happens; nothing written
// without boxes or on failure.
void writePixelatedCopy(const ImageToolServices& services, const LastCaptureImage& capture,
                        const std::vector<PixelationBox>& boxes, const PixelatedCopyTexts& texts,
                        std::optional<int> items = std::nullopt);
