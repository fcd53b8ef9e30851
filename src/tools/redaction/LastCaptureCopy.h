#pragma once
// What auto-redaction and face blur share on the main thread: writing a pixelated copy
// beside the last capture.
#include "core/LastCaptureImage.h"
#include "tools/redaction/RedactionBoxes.h"

#include <optional>
#include <vector>

struct FeatureContext;

struct PixelatedCopyTexts {
    QString suffix;       // "-redacted"
    QString nothingFound; // flashed when there are no boxes
    QString failed;       // flashed when the copy cannot be made or written
    QString (*done)(int); // the success message for a count of boxes
};

// Pixelates `boxes` of the capture into "<name><suffix>.png" beside it, written
// atomically; then makes it the last capture, records it in the history and flashes the
// count: `items` when given (the things hidden, which boxes may share or split), else
// the boxes that covered any pixel. One message whatever happens; nothing written
// without boxes or on failure.
void writePixelatedCopy(FeatureContext& context, const LastCaptureImage& capture,
                        const std::vector<PixelationBox>& boxes, const PixelatedCopyTexts& texts,
                        std::optional<int> items = std::nullopt);
