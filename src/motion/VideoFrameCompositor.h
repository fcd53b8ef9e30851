#pragma once
// Draws one grabbed screen frame into a movie frame: backdrop, phone body, the frame
// stretched into the rounded screen, the island on top. Everything that does not change
// from frame to frame is drawn once at construction and reused; the object is then only
// read, so one compositor may serve one thread at a time without locks.
#include "motion/VideoFrameGeometry.h"
#include "style/StyleConfig.h"

#include <QImage>

#include <vector>

class VideoFrameCompositor {
  public:
    VideoFrameCompositor(const VideoCanvas& canvas, const StyleConfig& style);

    QSize canvasSize() const { return {canvas_.width, canvas_.height}; }
    const VideoFrameLayout& layout() const { return layout_; }

    // Composes `grabbed` (any size; stretched into the screen) into `frame`, which is
    // made an ARGB32 premultiplied image of the canvas size (its memory is blue, green,
    // red, alpha on little-endian machines) unless it already is one. A null `grabbed`
    // leaves the screen area empty. False when the frame memory cannot be had.
    bool compositeFrame(const QImage& grabbed, QImage& frame) const;

  private:
    // A row piece of the layer drawn over the content: the backdrop and body outside the
    // screen's rounded corners, and the island.
    struct Span {
        int y;
        int x;
        int length;
    };

    VideoCanvas canvas_;
    VideoFrameLayout layout_;
    QImage staticLayer_; // opaque: black, backdrop, body
    QImage overlay_;     // premultiplied; transparent except where `spans_` lie
    std::vector<Span> spans_;
};
