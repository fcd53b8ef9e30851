#include "shell/OverlayWindow.h"

#include "platform/ScreenPixels.h"
#include "shell/BarView.h"
#include "shell/PhoneView.h"

#include <QMoveEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QWindow>

#include <cmath>

OverlayWindow::OverlayWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    sizeCheck_.setSingleShot(true);
    sizeCheck_.setInterval(0);
    connect(&sizeCheck_, &QTimer::timeout, this, &OverlayWindow::keepSizeInPoints);
}

void OverlayWindow::updateShape() {
    QRegion shape;
    bool anyView = false;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden()) continue;
        anyView = true;
        if (auto* phone = qobject_cast<PhoneView*>(child))
            shape += phone->opaqueRegion().translated(child->pos());
        else if (auto* bar = qobject_cast<BarView*>(child))
            shape += bar->opaqueRegion().translated(child->pos());
        else
            shape += child->geometry();
    }
    if (!anyView) {
        clearMask();
    } else if (shape != mask()) {
        setMask(shape);
        shapeRatio_ = devicePixelRatioF();
    } else {
        reapplyShapeAtCurrentRatio();
    }
}

void OverlayWindow::reapplyShapeAtCurrentRatio() {
    const double ratio = devicePixelRatioF();
    if (ratio == shapeRatio_) return;
    shapeRatio_ = ratio;
    // QWidget::setMask ignores a region equal to the one it holds.
    if (QWindow* handle = windowHandle(); handle && !mask().isEmpty()) handle->setMask(mask());
}

void OverlayWindow::keepSizeInPoints() {
    const double ratio = devicePixelRatioF();
    if (size() == sizeInPoints_) {
        sizeRatio_ = ratio;
        return;
    }
    if (!isVisible() || sizeInPoints_.isEmpty() || ratio == sizeRatio_) return;
    sizeRatio_ = ratio;
    resizeWindowInPixels(this, QSize(int(std::round(sizeInPoints_.width() * ratio)),
                                     int(std::round(sizeInPoints_.height() * ratio))));
}

void OverlayWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && isVisible()) emit shown();
}

void OverlayWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move of ours onto another screen keeps the size in points.
    if (event->spontaneous())
        sizeCheck_.start();
    else
        sizeRatio_ = devicePixelRatioF();
    reapplyShapeAtCurrentRatio();
    emit moved();
}

void OverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->spontaneous()) {
        sizeCheck_.start();
    } else {
        sizeInPoints_ = size();
        sizeRatio_ = devicePixelRatioF();
    }
    updateShape();
}

#include "moc_OverlayWindow.cpp"
