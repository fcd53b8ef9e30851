#pragma once
#include "platform/FaceDetector.h"

#include <QString>

// OpenCV's Haar cascade for frontal faces. Each calling thread gets its own classifier,
// loaded on first use and kept for later calls on that thread. Transparent areas are
// read as white paper.
class OpenCvFaceDetector : public FaceDetector {
  public:
    // `cascadePath`: the cascade file; empty for the one the system's OpenCV data holds.
    explicit OpenCvFaceDetector(QString cascadePath = {});
    std::optional<std::vector<QRect>> detectFaces(const QImage& image) const override;

    static QString defaultCascadePath();

  private:
    QString cascadePath_;
};
