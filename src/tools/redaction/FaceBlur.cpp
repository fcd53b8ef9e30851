#include "tools/redaction/FaceBlur.h"

#include "tools/redaction/LastCaptureCopy.h"
#include "tools/redaction/PixelatedCopy.h"

std::optional<std::vector<PixelationBox>> findFaceBoxes(const QImage& image, const FaceDetector& detector) {
    const std::optional<std::vector<QRect>> faces = detector.detectFaces(image);
    if (!faces) return std::nullopt;
    std::vector<PixelationBox> boxes;
    for (const QRect& face : *faces) {
        const PixelationBox box = faceBox(face, image.size());
        if (!box.rect.isEmpty()) boxes.push_back(box);
    }
    return boxes;
}

FaceBlur::FaceBlur(ImageToolServices services, const FaceDetector& detector, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , detector_(detector) {}

void FaceBlur::autoBlurFacesInLastCapture() {
    std::optional<LastCaptureImage> capture = readLastCapture(services_);
    if (!capture) {
        services_.flash(redactionText::BLUR_NOTHING);
        return;
    }
    const FaceDetector& detector = detector_;
    services_.run(this, [this, &detector, capture = std::move(*capture)]() -> std::function<void()> {
        std::optional<std::vector<PixelationBox>> boxes = findFaceBoxes(capture.image, detector);
        return [this, capture, boxes = std::move(boxes)] {
            if (!boxes) {
                services_.flash(redactionText::DETECT_FAILED);
                return;
            }
            writePixelatedCopy(services_, capture, *boxes,
                               {redactionText::FACES_BLURRED_SUFFIX, redactionText::NO_FACES,
                                redactionText::FACE_BLUR_FAILED, redactionText::blurred});
        };
    });
}
