/*
 * Queues one text-recognition job per framed output: the pool is given a function that loads the
 * picture and a callback that stores the text read from it in the capture records.
 */
#include "capture/CaptureIndexing.h"

#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "platform/ImageFile.h"
#include "platform/TextRecognitionPool.h"

#include <QPointer>

void indexFramedOutput(FeatureContext& context, QObject* owner, const QString& output,
                       const std::optional<QString>& source) {
    TextRecognitionPool* pool = context.pools.textRecognition();
    if (!pool) return;
    // The callback keeps this reference, so the records must outlive every callback that can still
    // run.
    CaptureRecords& records = context.captureRecords;
    // Loaded only when the job starts: a run of many files queues paths, not pictures.
    auto load = [output, source] {
        if (source) {
            if (std::optional<QImage> image = readImageFile(*source)) return *std::move(image);
        }
        return readImageFile(output).value_or(QImage());
    };
    pool->recognizeTextAsync(std::move(load), TEXT_INDEX_READING, QPointer<QObject>(owner),
                             [&records, output](const std::optional<RecognizedText>& text) {
                                 // Filed under the output's path even when the pixels came from
                                 // the source.
                                 if (text) records.storeCaptureText(output, text->joinedText());
                             });
}
