/*
 * Shows the picture with its markup and turns mouse input into new shapes. Painting has two
 * layers: a cached image of background, picture and committed shapes, and the shape being dragged
 * on top. A press starts a drag or stamps text, moves update the drag's end, and the release
 * commits or drops the shape. Code that changes the picture or the committed shapes must reset
 * `committed_`, or the old layer stays on screen.
 */
#include "tools/markup/MarkupCanvasView.h"

#include "tools/markup/MarkupCanvas.h"
#include "tools/markup/MarkupDrawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double BACKGROUND_WHITE = 0.13;

} // namespace

MarkupCanvasView::MarkupCanvasView(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    // Qt then does not clear the widget before painting, so paintEvent must cover all of it; the
    // fill in paintCommitted sees to that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MarkupCanvasView::setImage(const QImage& image) {
    image_ = image;
    imagePixelSize_ = QSizeF(image.size());
    // The scaled copy is checked by size alone, so without this reset a new picture shown at the
    // same size would still appear as the old one. The committed shapes are kept.
    scaledPicture_ = QImage();
    committed_ = QImage();
    update();
}

bool MarkupCanvasView::removeLastShape() {
    if (shapes_.empty()) return false;
    shapes_.pop_back();
    committed_ = QImage();
    update();
    return true;
}

QRectF MarkupCanvasView::imageDisplayRect() const {
    // The leading `::` selects the free function; without it the name would find this member.
    return ::imageDisplayRect(QSizeF(size()), imagePixelSize_);
}

std::optional<QPointF> MarkupCanvasView::pixelPoint(const QPointF& viewPoint) const {
    return ::pixelPoint(viewPoint, imageDisplayRect(), imagePixelSize_);
}

QPointF MarkupCanvasView::viewPoint(const QPointF& qtPosition) const {
    // In a view 600 high, Qt's y of 150 becomes 450.
    return {qtPosition.x(), height() - qtPosition.y()};
}

void MarkupCanvasView::paintCommitted(QPainter& painter) {
    const double grey = BACKGROUND_WHITE;
    painter.fillRect(rect(), QColor::fromRgbF(float(grey), float(grey), float(grey)));
    if (image_.isNull()) return;
    const QRectF r = imageDisplayRect();
    // With y up, r.top() is the lower edge, so Qt's top is the height less the upper edge. For a
    // 600 high view and a rectangle at y 75, 450 high, that is 600 - 75 - 450 = 75.
    const QRectF qtRect(r.left(), height() - r.top() - r.height(), r.width(), r.height());
    const double ratio = devicePixelRatioF();
    // Scaled to device pixels for sharpness: 800 by 450 points at ratio 2 make a 1600 by 900 copy,
    // and setting its ratio lets it draw at 800 by 450 again.
    const QSize shown(int(std::round(r.width() * ratio)), int(std::round(r.height() * ratio)));
    if (scaledPicture_.size() != shown && !shown.isEmpty()) {
        scaledPicture_ = image_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledPicture_.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPointF(std::round(qtRect.left()), std::round(qtRect.top())), scaledPicture_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(qtRect.topLeft());
    if (imagePixelSize_.width() > 0) {
        // From here the painter works in picture pixels. One factor serves both axes because the
        // fit keeps the aspect ratio.
        const double s = r.width() / imagePixelSize_.width();
        painter.scale(s, s);
    }
    drawMarkupShapes(painter, shapes_, imagePixelSize_, nullptr);
}

void MarkupCanvasView::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    // Rounded up so the layer also covers a partial last pixel: 801 points at ratio 1.25 are
    // 1001.25 pixels, hence 1002. A reset layer has size 0 by 0 and so is rebuilt here.
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (committed_.size() != pixels) {
        committed_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        committed_.setDevicePixelRatio(ratio);
        QPainter layer(&committed_);
        paintCommitted(layer);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), committed_);
    if (image_.isNull() || !dragStart_ || !dragCurrent_) return;
    // Made afresh from the current tool and colour on each paint, so changing either during a drag
    // changes the preview, and likewise the shape made on release.
    const std::optional<MarkupShape> dragged = shapeForDrag(tool, *dragStart_, *dragCurrent_, color);
    if (!dragged) return;
    // The shape being dragged draws last, over everything.
    const QRectF r = imageDisplayRect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(r.left(), height() - r.top() - r.height());
    if (imagePixelSize_.width() > 0) {
        const double s = r.width() / imagePixelSize_.width();
        painter.scale(s, s);
    }
    drawMarkupShapes(painter, {*dragged}, imagePixelSize_, nullptr);
}

void MarkupCanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const std::optional<QPointF> point = pixelPoint(viewPoint(event->position()));
    if (!point) return;
    if (tool != MarkupTool::text) {
        // Both ends start at the same point, so a click without movement makes a shape of no
        // extent: an arrow is kept, a box is dropped.
        dragStart_ = point;
        dragCurrent_ = point;
        update();
        return;
    }
    // Text is committed on the press and starts no drag, so the matching release goes to the base
    // class. Without a provider the words are empty and nothing is stamped.
    const QString words = textProvider ? textProvider() : QString();
    if (auto stamp = textStamp(words, *point, color, textFont, textSize)) {
        shapes_.push_back(*stamp);
        committed_ = QImage();
        update();
    }
}

void MarkupCanvasView::dragTo(const QPointF& qtPosition) {
    if (!dragStart_) return;
    if (const std::optional<QPointF> point = pixelPoint(viewPoint(qtPosition))) {
        dragCurrent_ = point;
        update();
    }
}

void MarkupCanvasView::mouseMoveEvent(QMouseEvent* event) {
    dragTo(event->position());
}

void MarkupCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragStart_) return QWidget::mouseReleaseEvent(event);
    // The release position counts as a last move; off the picture, the previous end stays.
    dragTo(event->position());
    if (dragCurrent_) {
        if (auto shape = shapeForDrag(tool, *dragStart_, *dragCurrent_, color); shape && keptOnRelease(*shape)) {
            shapes_.push_back(*shape);
            committed_ = QImage();
        }
    }
    // Cleared even when the shape was dropped, or its preview would stay and later moves would go
    // on dragging it.
    dragStart_.reset();
    dragCurrent_.reset();
    update();
}

void MarkupCanvasView::resizeEvent(QResizeEvent* event) {
    // The scaled picture stays: a resize that leaves the displayed size unchanged can use it
    // again.
    committed_ = QImage();
    QWidget::resizeEvent(event);
}

#include "moc_MarkupCanvasView.cpp"
