/*
 * Finds faces in the last capture and has a pixelated copy written. The capture is read first,
 * detection runs as a background job on the image alone, and the result handler then flashes a
 * failure or passes the boxes to writePixelatedCopy.
 */
#include "tools/redaction/FaceBlur.h"

#include "core/BackgroundWork.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "tools/redaction/LastCaptureCopy.h"
#include "tools/redaction/PixelatedCopy.h"

std::optional<std::vector<PixelationBox>> findFaceBoxes(const QImage& image, const FaceDetector& detector) {
    const std::optional<std::vector<QRect>> faces = detector.detectFaces(image);
    // No value means the detector could not run; an empty list means it ran and found no faces.
    // The two lead to different messages, so they must stay apart.
    if (!faces) return std::nullopt;
    std::vector<PixelationBox> boxes;
    for (const QRect& face : *faces) {
        const PixelationBox box = faceBox(face, image.size());
        // A box that comes out empty would hide nothing, so it is dropped.
        if (!box.rect.isEmpty()) boxes.push_back(box);
    }
    return boxes;
}

FaceBlur::FaceBlur(FeatureContext& context, const FaceDetector& detector, QObject* parent)
    : QObject(parent)
    , context_(context)
    , detector_(detector) {}

void FaceBlur::autoBlurFacesInLastCapture() {
    std::optional<LastCaptureImage> capture = readLastCapture(context_.lastCapture);
    if (!capture) {
        context_.frameWindow.flash(redactionText::BLUR_NOTHING);
        return;
    }
    // The job needs its own handle on the image, because the capture is moved into the result
    // handler within the same call. Copying a QImage shares its pixels.
    const QImage image = capture->image;
    runInBackground(
        context_.pools.userInitiated(), this,
        [&detector = detector_, image] { return findFaceBoxes(image, detector); },
        [this, capture = std::move(*capture)](const std::optional<std::vector<PixelationBox>>& boxes) {
            if (!boxes) {
                context_.frameWindow.flash(redactionText::DETECT_FAILED);
                return;
            }
            writePixelatedCopy(context_, capture, *boxes,
                               {redactionText::FACES_BLURRED_SUFFIX, redactionText::NO_FACES,
                                redactionText::FACE_BLUR_FAILED, redactionText::blurred});
        });
}
