#include "tools/redaction/AutoRedaction.h"

#include "tools/redaction/LastCaptureCopy.h"
#include "tools/redaction/PixelatedCopy.h"

#include <algorithm>

std::optional<std::vector<PixelationBox>> findRedactionBoxes(const QImage& image,
                                                             const TextRecognizer& recognizer) {
    const std::optional<RecognizedText> text = recognizer.recognizeText(image, REDACTION_RECOGNITION);
    if (!text) return std::nullopt;
    std::vector<PixelationBox> boxes = redactionBoxes(text->lines, image.size());
    RecognitionSettings local = REDACTION_RECOGNITION;
    local.localThreshold = true;
    if (const std::optional<RecognizedText> more = recognizer.recognizeText(image, local))
        for (const PixelationBox& box : redactionBoxes(more->lines, image.size()))
            if (std::none_of(boxes.begin(), boxes.end(), [&](const PixelationBox& b) { return b.rect == box.rect; }))
                boxes.push_back(box);
    return boxes;
}

AutoRedaction::AutoRedaction(ImageToolServices services, const TextRecognizer& recognizer, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , recognizer_(recognizer) {}

void AutoRedaction::autoRedactLastCapture() {
    std::optional<LastCaptureImage> capture = readLastCapture(services_);
    if (!capture) {
        services_.flash(redactionText::REDACT_NOTHING);
        return;
    }
    const TextRecognizer& recognizer = recognizer_;
    services_.run(this, [this, &recognizer, capture = std::move(*capture)]() -> std::function<void()> {
        std::optional<std::vector<PixelationBox>> boxes = findRedactionBoxes(capture.image, recognizer);
        // Runs on the main thread only while this object lives.
        return [this, capture, boxes = std::move(boxes)] {
            if (!boxes) {
                services_.flash(redactionText::READ_FAILED);
                return;
            }
            writePixelatedCopy(services_, capture, *boxes,
                               {redactionText::REDACTED_SUFFIX, redactionText::NO_MATCHES,
                                redactionText::REDACT_FAILED, redactionText::redacted});
        };
    });
}
