#pragma once
// A face detector that finds what the test told it: the same boxes in every image, or
// nothing at all (a detector that cannot run). Counts its calls; thread-safe.
#include "platform/FaceDetector.h"

#include <atomic>
#include <mutex>

class FakeFaceDetector : public FaceDetector {
  public:
    void setFaces(std::vector<QRect> faces) {
        std::lock_guard lock(mutex_);
        faces_ = std::move(faces);
    }
    void setBroken(bool broken) { broken_ = broken; }
    int calls() const { return calls_; }

    std::optional<std::vector<QRect>> detectFaces(const QImage& image) const override {
        ++calls_;
        if (broken_) return std::nullopt;
        if (image.isNull()) return std::vector<QRect>{};
        std::lock_guard lock(mutex_);
        return faces_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<QRect> faces_;
    std::atomic<bool> broken_ = false;
    mutable std::atomic<int> calls_ = 0;
};
