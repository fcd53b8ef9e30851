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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MarkupCanvasView::setImage(const QImage& image) {
    image_ = image;
    imagePixelSize_ = QSizeF(image.size());
    displayed_ = QPixmap();
    update();
}

bool MarkupCanvasView::removeLastShape() {
    if (shapes_.empty()) return false;
    shapes_.pop_back();
    update();
    return true;
}

QRectF MarkupCanvasView::imageDisplayRect() const {
    return ::imageDisplayRect(QSizeF(size()), imagePixelSize_);
}

std::optional<QPointF> MarkupCanvasView::pixelPoint(const QPointF& viewPoint) const {
    return ::pixelPoint(viewPoint, imageDisplayRect(), imagePixelSize_);
}

QPointF MarkupCanvasView::viewPoint(const QPointF& qtPosition) const {
    return {qtPosition.x(), height() - qtPosition.y()};
}

void MarkupCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double grey = BACKGROUND_WHITE;
    painter.fillRect(rect(), QColor::fromRgbF(float(grey), float(grey), float(grey)));
    if (image_.isNull()) return;

    const QRectF r = imageDisplayRect();
    const QRectF qtRect(r.left(), height() - r.top() - r.height(), r.width(), r.height());
    const QSize shown(int(std::round(r.width())), int(std::round(r.height())));
    if (displayed_.size() != shown && !shown.isEmpty())
        displayed_ = QPixmap::fromImage(image_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawPixmap(QPointF(std::round(qtRect.left()), std::round(qtRect.top())), displayed_);

    std::vector<MarkupShape> drawn = shapes_;
    if (dragStart_ && dragCurrent_) {
        if (auto dragged = shapeForDrag(tool, *dragStart_, *dragCurrent_, color)) drawn.push_back(*dragged);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(qtRect.topLeft());
    if (imagePixelSize_.width() > 0) {
        const double s = r.width() / imagePixelSize_.width();
        painter.scale(s, s);
    }
    drawMarkupShapes(painter, drawn, imagePixelSize_, nullptr);
}

void MarkupCanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const std::optional<QPointF> point = pixelPoint(viewPoint(event->position()));
    if (!point) return;
    if (tool != MarkupTool::text) {
        dragStart_ = point;
        dragCurrent_ = point;
        update();
        return;
    }
    const QString words = textProvider ? textProvider() : QString();
    if (auto stamp = textStamp(words, *point, color, textFont, textSize)) {
        shapes_.push_back(*stamp);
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
    dragTo(event->position());
    if (dragCurrent_) {
        if (auto shape = shapeForDrag(tool, *dragStart_, *dragCurrent_, color); shape && keptOnRelease(*shape))
            shapes_.push_back(*shape);
    }
    dragStart_.reset();
    dragCurrent_.reset();
    update();
}

void MarkupCanvasView::resizeEvent(QResizeEvent* event) {
    displayed_ = QPixmap();
    QWidget::resizeEvent(event);
}

#include "moc_MarkupCanvasView.cpp"
