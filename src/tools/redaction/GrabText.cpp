/*
 * Reads the text of the last capture and puts it on the clipboard as one string. The job given to
 * the services only recognises text; it returns a second function that does the copying and
 * flashes the outcome.
 */
#include "tools/redaction/GrabText.h"

#include "tools/redaction/LastCaptureCopy.h"
#include "tools/redaction/PixelatedCopy.h"

QStringList grabbedLines(const RecognizedText& text) {
    QStringList lines;
    for (const RecognizedLine& line : text.lines)
        if (!line.text.isNull()) lines.append(line.text);
    return lines;
}

GrabText::GrabText(ImageToolServices services, const TextRecognizer& recognizer, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , recognizer_(recognizer) {}

void GrabText::grabTextFromLastCapture() {
    std::optional<LastCaptureImage> capture = readLastCapture(services_);
    if (!capture) {
        services_.flash(redactionText::READ_NOTHING);
        return;
    }
    const TextRecognizer& recognizer = recognizer_;
    services_.run(this, [this, &recognizer, image = std::move(capture->image)]() -> std::function<void()> {
        const std::optional<RecognizedText> text = recognizer.recognizeText(image, RecognitionSettings{});
        // Stays unset when recognition fails, so that READ_FAILED is told apart from NO_TEXT,
        // which an empty list gives.
        std::optional<QStringList> lines;
        if (text) lines = grabbedLines(*text);
        return [this, lines = std::move(lines)] {
            if (!lines) {
                services_.flash(redactionText::READ_FAILED);
                return;
            }
            if (lines->isEmpty()) {
                services_.flash(redactionText::NO_TEXT);
                return;
            }
            // The count is flashed only once the copy has succeeded.
            if (!services_.copyText(lines->join(u'\n'))) {
                services_.flash(redactionText::GRAB_FAILED);
                return;
            }
            services_.flash(redactionText::grabbed(int(lines->size())));
        };
    });
}
