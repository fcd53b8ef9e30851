/*
 * Keeps track of the raw picture behind the last capture and puts off deleting a private copy
 * while an open preview reads it. A new source arrives through retainRawSource as a copy, or
 * through adoptSource as the user's own file. Either can park the replaced source in
 * heldRawSource_, which releaseHeldRawSource empties once the preview has moved on.
 */
#include "core/LastCapture.h"

#include "core/CaptureFiles.h"
#include "platform/TempFolder.h"

LastCapture::LastCapture(std::function<std::optional<QString>()> sourceInUse)
    : sourceInUse_(std::move(sourceInUse)) {}

LastCapture::~LastCapture() = default;

bool LastCapture::inUse(const std::optional<QString>& source) const {
    return source && sourceInUse_ && sourceInUse_() == source;
}

bool LastCapture::retainRawSource(const QString& source) {
    const std::optional<QString> copy = temporaryFilePath(LAST_SOURCE_TEMP_PREFIX);
    if (!copy) return false;
    // Frees the single held slot before it may be filled again below. The callback names one path
    // at a time, so if the previous source is in use, a different held one is not.
    releaseHeldRawSource();
    std::optional<QString> previous = lastSourceURL;
    // A failed compose must not take the picture from under the open preview.
    const bool previewRestylesFromPrevious = inUse(previous);
    if (previewRestylesFromPrevious) previous.reset();
    const std::optional<QString> kept = keepRawSourceCopy(source, *copy, previous);
    if (!kept) return false;
    if (previewRestylesFromPrevious) heldRawSource_ = lastSourceURL;
    lastSourceURL = kept;
    return true;
}

void LastCapture::adoptSource(const QString& source) {
    const std::optional<QString> tempFolder = privateTempFolder();
    if (lastSourceURL && tempFolder && isOwnRawSourceCopy(*lastSourceURL, *tempFolder)) {
        if (inUse(lastSourceURL)) {
            releaseHeldRawSource();
            heldRawSource_ = lastSourceURL;
        } else {
            removeTemporaryFile(*lastSourceURL);
        }
    }
    lastSourceURL = source;
}

void LastCapture::releaseHeldRawSource() {
    if (!heldRawSource_ || inUse(heldRawSource_)) return;
    const std::optional<QString> tempFolder = privateTempFolder();
    // The held path can be a user's file taken in by adoptSource; such a file is forgotten, not
    // deleted.
    if (tempFolder && isOwnRawSourceCopy(*heldRawSource_, *tempFolder)) removeTemporaryFile(*heldRawSource_);
    heldRawSource_.reset();
}
