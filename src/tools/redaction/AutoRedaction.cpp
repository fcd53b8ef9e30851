#include "tools/redaction/AutoRedaction.h"

#include "core/BackgroundWork.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "tools/redaction/LastCaptureCopy.h"
#include "tools/redaction/PixelatedCopy.h"

#include <algorithm>

namespace {

// Small text reads better closer: when the page's lines are this short (pixels, their
// median), the picture is also read this many times closer, as large as someone would
// read the copy to recover it.
constexpr int SMALL_LINE = 16;
constexpr double CLOSER = 1.5;
// No closer reading of a picture that would grow past this many pixels.
constexpr qint64 MAX_CLOSER_PIXELS = 4096LL * 4096;

int medianLineHeight(const std::vector<RecognizedLine>& lines) {
    std::vector<int> heights;
    for (const RecognizedLine& line : lines)
        if (std::any_of(line.text.begin(), line.text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            heights.push_back(line.box.height());
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// The lines of `image` read at CLOSER times the recogniser's own scale.
std::optional<RecognizedText> recognizeCloser(const QImage& image, const TextRecognizer& recognizer) {
    RecognitionSettings closer = REDACTION_RECOGNITION;
    closer.magnification = CLOSER;
    return recognizer.recognizeText(image, closer);
}

} // namespace

std::optional<RedactionFindings> findRedactions(const QImage& image, const TextRecognizer& recognizer) {
    const std::optional<RecognizedText> text = recognizer.recognizeText(image, REDACTION_RECOGNITION);
    if (!text) return std::nullopt;
    RedactionFindings found = findRedactions(text->lines, image.size());
    const auto add = [&](const std::optional<RecognizedText>& more) {
        if (more) found.add(findRedactions(more->lines, image.size()));
    };
    RecognitionSettings local = REDACTION_RECOGNITION;
    local.localThreshold = true;
    add(recognizer.recognizeText(image, local));
    // Small text is read once more closer, in the copy redacted so far: with what was
    // found already hidden, the page's one threshold settles on the text that is left,
    // as it would for someone reading the copy.
    const int lineHeight = medianLineHeight(text->lines);
    if (lineHeight > 0 && lineHeight < SMALL_LINE &&
        qint64(image.width()) * image.height() * CLOSER * CLOSER <= MAX_CLOSER_PIXELS)
        add(recognizeCloser(pixelatedImage(image, found.boxes), recognizer));
    return found;
}

AutoRedaction::AutoRedaction(FeatureContext& context, const TextRecognizer& recognizer, QObject* parent)
    : QObject(parent)
    , context_(context)
    , recognizer_(recognizer) {}

void AutoRedaction::autoRedactLastCapture() {
    std::optional<LastCaptureImage> capture = readLastCapture(context_.lastCapture);
    if (!capture) {
        context_.frameWindow.flash(redactionText::REDACT_NOTHING);
        return;
    }
    const QImage image = capture->image;
    runInBackground(
        context_.pools.userInitiated(), this,
        [&recognizer = recognizer_, image] { return findRedactions(image, recognizer); },
        [this, capture = std::move(*capture)](const std::optional<RedactionFindings>& found) {
            if (!found) {
                context_.frameWindow.flash(redactionText::READ_FAILED);
                return;
            }
            writePixelatedCopy(context_, capture, found->boxes,
                               {redactionText::REDACTED_SUFFIX, redactionText::NO_MATCHES,
                                redactionText::REDACT_FAILED, redactionText::redacted},
                               found->itemCount(capture.image.size()));
        });
}
