/*
 * Paints the dark rounded bar and turns a left press on it into a move of its whole window. The
 * press hands move_ the window and the pointer, moves with the button held feed it positions, and
 * the release ends it. When the bar is resized or moved, it has its parent overlay update the
 * shape.
 */
#include "shell/BarView.h"

#include "shell/FrameWindowDelegate.h"
#include "shell/OverlayWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const double CORNER_RADIUS = 12;

QPainterPath barPath(const QRectF& bounds) {
    QPainterPath path;
    // The inset keeps the outline inside the view: the 1.5-wide pen reaches 0.75 beyond the path.
    path.addRoundedRect(bounds.adjusted(1, 1, -1, -1), CORNER_RADIUS, CORNER_RADIUS);
    return path;
}

} // namespace

BarView::BarView(QWidget* parent)
    : QWidget(parent) {}

QRegion BarView::opaqueRegion() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CORNER_RADIUS, CORNER_RADIUS);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void BarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = barPath(QRectF(rect()));
    // A soft shadow three points below the bar, in rings of falling alpha for the blur.
    for (int ring = 4; ring >= 1; --ring) {
        QPainterPath shadow;
        // Ring 4 is 3 points larger on each side at alpha 0.1, ring 1 the bar's own size at 0.25;
        // the overlapping fills add up toward the middle.
        shadow.addRoundedRect(QRectF(rect()).adjusted(1 - ring, 1 - ring + 3, ring - 1, ring - 1 + 3),
                              CORNER_RADIUS + ring, CORNER_RADIUS + ring);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.5 / (ring + 1)));
    }
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.88));
    painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.6), 1.5));
}

void BarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (delegate_ && delegate_->geometryLocked()) return;
    // Global, because local positions would shift as the view travels with its window.
    move_.begin(window(), event->globalPosition());
}

void BarView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move_.moveTo(event->globalPosition());
}

void BarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) move_.end();
}

void BarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shapeChanged();
}

// A bar that changes sides at the same size gets a move event but no resize event.
void BarView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    shapeChanged();
}

void BarView::shapeChanged() {
    if (auto* overlay = qobject_cast<OverlayWindow*>(parentWidget())) overlay->updateShape();
}

#include "moc_BarView.cpp"
