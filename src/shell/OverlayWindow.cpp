#include "shell/OverlayWindow.h"

#include "shell/BarView.h"
#include "shell/PhoneView.h"

#include <QRegion>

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
    if (anyView)
        setMask(shape);
    else
        clearMask();
}

void OverlayWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && isVisible()) emit shown();
}

void OverlayWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved();
}

void OverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

#include "moc_OverlayWindow.cpp"
