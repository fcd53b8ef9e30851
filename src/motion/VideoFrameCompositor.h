#pragma once
// Draws one grabbed screen frame into a movie frame: backdrop, phone body, the frame
// stretched into the rounded screen, the island on top. Everything that does not change
// from frame to frame is drawn once at construction and reused; the object is then only
// read, so one compositor may serve one thread at a time without locks.
#include "motion/VideoFrameGeometry.h"
#include "style/StyleConfig.h"

#include <QImage>

#include <optional>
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

    // The part of the canvas that differs from frame to frame: the screen's pixels,
    // widened to even coordinates (so it covers whole 2x2 blocks of a 4:2:0 picture).
    QRect changingArea() const { return changing_; }
    // Like compositeFrame(), for a `frame` that holds a frame this compositor composed
    // before: only changingArea() is drawn again, the rest is the same in every frame.
    bool recompositeFrame(const QImage& grabbed, QImage& frame) const;

  private:
    // A row piece of the layer drawn over the content: the backdrop and body outside the
    // screen's rounded corners, and the island.
    struct Span {
        int y;
        int x;
        int length;
    };

    void drawChangingArea(const QImage& grabbed, QImage& frame) const;

    VideoCanvas canvas_;
    VideoFrameLayout layout_;
    QImage staticLayer_; // opaque: black, backdrop, body
    QImage overlay_;     // premultiplied; transparent except where `spans_` lie
    std::vector<Span> spans_;
    QRect changing_;
    // The screen in whole canvas pixels when it lies on whole pixels: a grab of its size
    // is then copied, not drawn.
    std::optional<QRect> wholeScreen_;
};
