#pragma once
// Face detection on images: where face blur finds the faces of a capture.
#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

class FaceDetector {
  public:
    virtual ~FaceDetector() = default;

    // The faces in `image`, each a box in the image's own pixels (origin top left, y
    // down), in the detector's order. Safe to call from several threads at once. A null
    // image has no faces; none only when the detector itself cannot run.
    virtual std::optional<std::vector<QRect>> detectFaces(const QImage& image) const = 0;
};
