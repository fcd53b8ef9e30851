#pragma once
// A screen area that paints itself: each grab is one flat colour chosen by the test, and
// the grabber can be made to fail after some grabs, as a screen that went away does.
#include "platform/ScreenRegionGrabber.h"

#include <QColor>

#include <atomic>
#include <functional>

class FakeScreenRegionGrabber : public ScreenRegionGrabber {
  public:
    // `colour` gets the number of the grab (from 0); a grab number from `failFrom` on
    // fails.
    FakeScreenRegionGrabber(QSize size, std::function<QColor(int grab)> colour, int failFrom = -1,
                            std::atomic<int>* grabs = nullptr)
        : image_(size, QImage::Format_RGB32)
        , colour_(std::move(colour))
        , failFrom_(failFrom)
        , grabs_(grabs) {}

    QImage grab() override {
        const int number = count_++;
        if (grabs_) ++*grabs_;
        if (failFrom_ >= 0 && number >= failFrom_) return {};
        image_.fill(colour_(number));
        return image_;
    }

  private:
    QImage image_;
    std::function<QColor(int)> colour_;
    int failFrom_;
    std::atomic<int>* grabs_;
    int count_ = 0;
};
