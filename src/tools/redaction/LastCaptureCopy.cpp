/*
 * Turns the boxes into a PNG beside the capture through a chain of early returns, each flashing a
 * message first. Shared state changes only once the file is written, so a failure leaves the
 * previous last capture current.
 */
#include "tools/redaction/LastCaptureCopy.h"

#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "platform/ImageFile.h"
#include "tools/redaction/PixelatedCopy.h"

void writePixelatedCopy(FeatureContext& context, const LastCaptureImage& capture,
                        const std::vector<PixelationBox>& boxes, const PixelatedCopyTexts& texts,
                        std::optional<int> items) {
    FrameWindowControl& frame = context.frameWindow;
    if (boxes.empty()) {
        frame.flash(texts.nothingFound);
        return;
    }
    int hidden = 0;
    const QImage copy = pixelatedImage(capture.image, boxes, &hidden);
    if (copy.isNull() || copy.size() != capture.image.size()) {
        frame.flash(texts.failed);
        return;
    }
    if (hidden == 0) { // every box lay outside the picture
        frame.flash(texts.nothingFound);
        return;
    }
    const QString path = pixelatedCopyPath(capture.path, texts.suffix);
    if (writePngFile(copy, path) != PngWriteResult::written) {
        frame.flash(texts.failed);
        return;
    }
    context.lastCapture.lastOutputURL = path;
    context.captureRecords.recordHistory(path);
    // A count of zero or less falls back to the boxes: with 5 hidden, items of 2 reports 2, but
    // items of 0 reports 5.
    frame.flash(texts.done(items && *items > 0 ? *items : hidden));
}
