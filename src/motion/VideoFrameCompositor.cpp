/*
 * Builds movie frames from two layers painted once in the constructor: an opaque background, and
 * an overlay that is transparent where the recorded content shows. Composing a frame copies the
 * whole background and then draws the changing area; recomposing skips that copy and relies on
 * what the frame already holds. The changing area is drawn in a fixed order, background rows,
 * grabbed picture, overlay, because each step covers part of the one before.
 */
#include "motion/VideoFrameCompositor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace {

QColor qColor(const RGBColor& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The whole pixels that `rect` touches, clipped to the canvas.
QRect coveringPixels(const QRectF& rect, const QSize& canvas) {
    // Edges round outwards: a rectangle from 10.3 to 20.6 covers pixels 10 to 20, so left is 10,
    // right is 21 and the width 11.
    const int left = int(std::floor(rect.left()));
    const int top = int(std::floor(rect.top()));
    const int right = int(std::ceil(rect.right()));
    const int bottom = int(std::ceil(rect.bottom()));
    return QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), canvas));
}

} // namespace

VideoFrameCompositor::VideoFrameCompositor(const VideoCanvas& canvas, const StyleConfig& style)
    : canvas_(canvas)
    , layout_(videoFrameLayout(canvas, style)) {
    const QSize size(canvas.width, canvas.height);
    staticLayer_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A constructor has no result to return, so the null image itself marks the failure, and
    // compositeFrame() answers false when it finds one.
    if (staticLayer_.isNull()) return;
    // Black stays visible when there is no backdrop, and keeps the layer opaque under a
    // translucent backdrop colour.
    staticLayer_.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the layer before the
        // overlay is made from it.
        QPainter painter(&staticLayer_);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF whole(0, 0, canvas.width, canvas.height);
        if (style.backdrop == Backdrop::custom) {
            painter.fillRect(whole, qColor(style.customBackdropColor));
        } else if (style.backdrop != Backdrop::none) {
            QLinearGradient gradient(0, 0, 0, canvas.height);
            gradient.setColorAt(0, qColor(topColor(style.backdrop)));
            gradient.setColorAt(1, qColor(bottomColor(style.backdrop)));
            gradient.setSpread(QGradient::PadSpread);
            painter.fillRect(whole, gradient);
        }
        if (layout_.framed)
            painter.fillPath(roundedRect(layout_.body, layout_.bodyRadius), qColor(bezelColor(style.finish)));
    }

    // The overlay: what lies outside the rounded screen within the screen's pixels, with
    // the coverage of the screen cut out of its alpha, and the island.
    overlay_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (overlay_.isNull()) return;
    overlay_.fill(Qt::transparent);
    // These pixels are then widened to even bounds. QRect::right() is the last pixel inside, so
    // pixels 11 to 20 become 10 to 21: an even start and an even width.
    const QRect screenPixels = coveringPixels(layout_.screen, size);
    // The canvas's sides are even, so widening stays inside it.
    changing_ = QRect(QPoint(screenPixels.left() & ~1, screenPixels.top() & ~1),
                      QPoint(screenPixels.right() | 1, screenPixels.bottom() | 1))
                    .intersected(QRect(QPoint(0, 0), size));
    // Equal only when the screen has whole edges and was not clipped by the canvas. Otherwise
    // wholeScreen_ stays empty and each grab is drawn by a painter.
    if (QRectF(screenPixels) == layout_.screen) wholeScreen_ = screenPixels;
    {
        QPainter painter(&overlay_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(screenPixels, staticLayer_, screenPixels);
        // DestinationOut keeps the overlay's pixels in proportion to what the shape leaves
        // uncovered: a fully covered pixel becomes transparent, and a corner pixel covered by a
        // quarter keeps about three quarters of its alpha. The mode must go back to SourceOver
        // afterwards, or the island would be cut out instead of painted.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(roundedRect(layout_.screen, layout_.screenRadius), Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (layout_.island)
            painter.fillPath(roundedRect(*layout_.island, layout_.islandRadius), Qt::black);
    }
    // Collects each run of pixels that are not fully transparent, so that drawing a frame visits
    // only these. A row with alphas 0, 0, 255, 128, 0 gives one span with x 2 and length 2.
    for (int y = 0; y < canvas.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(overlay_.constScanLine(y));
        int x = 0;
        while (x < canvas.width) {
            while (x < canvas.width && qAlpha(row[x]) == 0)
                ++x;
            const int start = x;
            while (x < canvas.width && qAlpha(row[x]) != 0)
                ++x;
            if (x > start) spans_.push_back({y, start, x - start});
        }
    }
}

bool VideoFrameCompositor::compositeFrame(const QImage& grabbed, QImage& frame) const {
    if (staticLayer_.isNull() || overlay_.isNull()) return false;
    // A frame that already fits keeps its memory, so a caller passing the same image again avoids
    // an allocation. The format also matters below, where rows are copied as four bytes a pixel.
    if (frame.size() != staticLayer_.size() || frame.format() != QImage::Format_ARGB32_Premultiplied) {
        frame = QImage(staticLayer_.size(), QImage::Format_ARGB32_Premultiplied);
        if (frame.isNull()) return false;
    }
    // The static layer is opaque and covers the whole canvas, so this also clears every
    // pixel to opaque black or what lies over it.
    const qsizetype rowBytes = qsizetype(canvas_.width) * 4;
    for (int y = 0; y < canvas_.height; ++y)
        std::memcpy(frame.scanLine(y), staticLayer_.constScanLine(y), rowBytes);
    drawChangingArea(grabbed, frame);
    return true;
}

bool VideoFrameCompositor::recompositeFrame(const QImage& grabbed, QImage& frame) const {
    // An image of another size or format cannot hold an earlier frame of this compositor, so it is
    // composed in full.
    if (frame.size() != staticLayer_.size() || frame.format() != QImage::Format_ARGB32_Premultiplied)
        return compositeFrame(grabbed, frame);
    drawChangingArea(grabbed, frame);
    return true;
}

// Redraws the changing area from the static layer up: content, then the overlay.
void VideoFrameCompositor::drawChangingArea(const QImage& grabbed, QImage& frame) const {
    // Copying needs the same size and four-byte opaque pixels; a grab in any other form goes
    // through the painter below.
    const bool copied = wholeScreen_ && grabbed.size() == wholeScreen_->size() &&
                        grabbed.format() == QImage::Format_RGB32;
    for (int y = changing_.top(); y <= changing_.bottom(); ++y) {
        auto* target = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const auto* source = reinterpret_cast<const QRgb*>(staticLayer_.constScanLine(y));
        // The row is copied in three pieces: background, grab, background. With the screen at 11
        // to 20 and the changing area at 10 to 21 they are 1, 10 and 1 pixels long; an outer piece
        // may be empty.
        if (copied && y >= wholeScreen_->top() && y <= wholeScreen_->bottom()) {
            // Format_RGB32 is opaque, so its pixels are premultiplied ARGB as they are.
            const int left = wholeScreen_->left(), right = wholeScreen_->right() + 1;
            std::memcpy(target + changing_.left(), source + changing_.left(),
                        size_t(left - changing_.left()) * 4);
            std::memcpy(target + left, grabbed.constScanLine(y - wholeScreen_->top()), size_t(right - left) * 4);
            std::memcpy(target + right, source + right, size_t(changing_.right() + 1 - right) * 4);
        } else {
            std::memcpy(target + changing_.left(), source + changing_.left(), size_t(changing_.width()) * 4);
        }
    }
    // The background rows were restored first, so a grab with transparent pixels blends with them
    // and not with the previous frame. A null grab leaves just the background here.
    if (!grabbed.isNull() && !copied) {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(layout_.screen, grabbed, QRectF(grabbed.rect()));
    }
    for (const Span& span : spans_) {
        const auto* source = reinterpret_cast<const QRgb*>(overlay_.constScanLine(span.y)) + span.x;
        auto* target = reinterpret_cast<QRgb*>(frame.scanLine(span.y)) + span.x;
        for (int i = 0; i < span.length; ++i) {
            const QRgb over = source[i];
            const uint alpha = qAlpha(over);
            if (alpha == 255) {
                target[i] = over;
            } else {
                // Adding 127 before dividing rounds to the nearest value. With alpha 128, red 100
                // over an opaque red 200 gives keep 127 and 100 + 25527 / 255 = 200; the alpha
                // becomes 128 + 127 = 255.
                const uint keep = 255 - alpha;
                const QRgb under = target[i];
                // Premultiplied "over"; both are opaque-backed, so the result is opaque.
                target[i] = qRgba(qRed(over) + (qRed(under) * keep + 127) / 255,
                                  qGreen(over) + (qGreen(under) * keep + 127) / 255,
                                  qBlue(over) + (qBlue(under) * keep + 127) / 255,
                                  alpha + (qAlpha(under) * keep + 127) / 255);
            }
        }
    }
}
