/*
 * Recognises the text of the last capture and copies its lines to the clipboard.
 * grabTextFromLastCapture loads the image before it returns and leaves the recognition to a job on
 * one of two pools. Both routes end in finish, which flashes one message for the outcome.
 */
#include "tools/text/GrabText.h"

#include "core/BackgroundWork.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/TextClipboard.h"
#include "platform/TextRecognitionPool.h"
#include "core/LastCaptureImage.h"

QString grabTextMessage::grabbed(int count) {
    return QStringLiteral("Grabbed %1 lines — on your clipboard ✓").arg(count);
}

QStringList grabbedLines(const RecognizedText& text) {
    QStringList lines;
    for (const RecognizedLine& line : text.lines)
        if (!line.text.isNull()) lines.append(line.text);
    return lines;
}

GrabText::GrabText(FeatureContext& context, const TextRecognizer& recognizer, TextClipboard& clipboard,
                   QObject* parent)
    : QObject(parent)
    , context_(context)
    , recognizer_(recognizer)
    , clipboard_(clipboard) {}

void GrabText::grabTextFromLastCapture() {
    std::optional<LastCaptureImage> capture = readLastCapture(context_.lastCapture);
    if (!capture) {
        context_.frameWindow.flash(grabTextMessage::NOTHING);
        return;
    }
    // Takes the image by move and the recogniser by reference, so the reading itself uses nothing
    // of this object.
    auto read = [&recognizer = recognizer_,
                 image = std::move(capture->image)]() -> std::optional<QStringList> {
        const std::optional<RecognizedText> text = recognizer.recognizeText(image, RecognitionSettings{});
        // A failed reading stays distinct from an empty list, and finish has a message for each.
        if (!text) return std::nullopt;
        return grabbedLines(*text);
    };
    TextRecognitionPool* pool = context_.pools.textRecognition();
    if (!pool) {
        runInBackground(context_.pools.userInitiated(), this, std::move(read),
                        [this](const std::optional<QStringList>& lines) { finish(lines); });
        return;
    }
    // read() runs inside the job, as the inner lambda's capture is initialised; the returned
    // function only hands the lines to finish.
    pool->run(this, [this, read = std::move(read)]() -> std::function<void()> {
        return [this, lines = read()] { finish(lines); };
    });
}

// The clipboard is written only when there is at least one line, so a failed or empty reading
// leaves its contents alone.
void GrabText::finish(const std::optional<QStringList>& lines) {
    FrameWindowControl& frame = context_.frameWindow;
    if (!lines)
        frame.flash(grabTextMessage::READ_FAILED);
    else if (lines->isEmpty())
        frame.flash(grabTextMessage::NO_TEXT);
    else if (!clipboard_.copyText(lines->join(u'\n')))
        frame.flash(grabTextMessage::FAILED);
    else
        frame.flash(grabTextMessage::grabbed(int(lines->size())));
}
