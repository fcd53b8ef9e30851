#include "shell/OverlayWindow.h"

#include "platform/ScreenPixels.h"
#include "shell/BarView.h"
#include "shell/PhoneView.h"

#include <QMoveEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

OverlayWindow::OverlayWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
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
    if (!isVisible() || sizeInPoints_.isEmpty()) return;
    if (lastSizeTakenBack_.isValid() && lastSizeTakenBack_.elapsed() > 1000) sizesTakenBack_ = 0;
    if (sizesTakenBack_ >= 2) return;
    // Judged by the X server's window as it is now: Qt's events can trail it by a step
    // while a move of ours is under way.
    const std::optional<QPoint> origin = windowPixelOrigin(this);
    const std::optional<QSize> pixels = windowPixelSize(this);
    if (!origin || !pixels) return;
    const ScreenPixelMap screens = ScreenPixelMap::current();
    // The screen Qt puts a window on: the one holding its centre.
    const ScreenSpace* screen = screens.screenForPixels(QRectF(QRectF(*origin, *pixels).center(), QSizeF()));
    if (!screen) return;
    const auto isOursAt = [&](double ratio) {
        const QSizeF ours = QSizeF(sizeInPoints_) * ratio;
        return std::abs(ours.width() - pixels->width()) <= 1 && std::abs(ours.height() - pixels->height()) <= 1;
    };
    if (isOursAt(screen->ratio)) return;
    // Only a size that is ours at another screen's scale: any other is the window
    // manager's or the user's to keep.
    const std::vector<ScreenSpace>& all = screens.screens();
    if (std::none_of(all.begin(), all.end(), [&](const ScreenSpace& s) { return isOursAt(s.ratio); })) return;
    ++sizesTakenBack_;
    lastSizeTakenBack_.start();
    resizeWindowInPixels(this, QSize(int(std::round(sizeInPoints_.width() * screen->ratio)),
                                     int(std::round(sizeInPoints_.height() * screen->ratio))));
}

void OverlayWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && isVisible()) emit shown();
}

void OverlayWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!event->spontaneous()) sizesTakenBack_ = 0;
    reapplyShapeAtCurrentRatio();
    emit moved();
}

void OverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!event->spontaneous()) {
        sizeInPoints_ = size();
        sizesTakenBack_ = 0;
    }
    updateShape();
    if (event->spontaneous()) keepSizeInPoints();
}

#include "moc_OverlayWindow.cpp"
