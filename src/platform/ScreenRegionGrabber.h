#pragma once
// In-process grabs of one area of the X screen through shared memory (MIT-SHM), for
// the recorder's stream and Scene Snap's polls. X pixels of the root window, origin
// top left.
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class ScreenRegionGrabber {
  public:
    virtual ~ScreenRegionGrabber() = default;
    // The area's pixels now, opaque, Format_RGB32, of exactly the area's size; parts of
    // the area off the root window are black. The image may share memory that the next
    // grab overwrites: copy it to keep it. Null once the screen can no longer be read.
    virtual QImage grab() = 0;
};

// A grabber of `region` on its own X connection: use it on one thread at a time (it may
// be opened on one and used on another). None, with the reason in `error`, without an X
// server or MIT-SHM, for a pixel format other than 32-bit BGRX, or when the region is
// empty or lies wholly off the root window.
std::unique_ptr<ScreenRegionGrabber> openScreenRegionGrabber(const QRect& region, QString* error = nullptr);

// One grab after another of areas that may move between grabs: the grabber of the last
// area stays open while the area stays the same.
class ScreenRegionReader {
  public:
    // A copy of the pixels of `region` now; none when they cannot be read.
    std::optional<QImage> read(const QRect& region);

  private:
    QRect region_;
    std::unique_ptr<ScreenRegionGrabber> grabber_;
};
