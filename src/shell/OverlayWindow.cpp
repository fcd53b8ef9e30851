#include "shell/OverlayWindow.h"

#include "platform/ScreenPixels.h"
#include "shell/BarView.h"
#include "shell/PhoneView.h"

#include <QMoveEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

OverlayWindow::OverlayWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The window manager applies our and Qt's requests in its own time, and Qt takes a
    // new X size in at the scale of the screen the window was on: every change the X
    // server reports is checked, whether or not Qt turns it into an event.
    watchWindowGeometry(this, [this] { checkSizeSoon(); });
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

void OverlayWindow::checkSizeSoon() {
    if (checkPending_) return;
    checkPending_ = true;
    QTimer::singleShot(0, this, [this] {
        checkPending_ = false;
        keepSizeInPoints();
    });
}

void OverlayWindow::keepSizeInPoints() {
    if (!isVisible() || sizeInPoints_.isEmpty()) return;
    if (lastSizeTakenBack_.isValid() && lastSizeTakenBack_.elapsed() > 1000) sizesTakenBack_ = 0;
    if (sizesTakenBack_ >= 2) return;
    // Judged by the X server's window as it is now: Qt's events can trail it by a step
    // while a move of ours is under way.
    std::optional<QSize> pixels = windowPixelSize(this);
    if (!pixels) return;
    const auto isOursAt = [&](double ratio) {
        const QSizeF ours = QSizeF(sizeInPoints_) * ratio;
        return std::abs(ours.width() - pixels->width()) <= 1 &&
               std::abs(ours.height() - pixels->height()) <= 1;
    };
    // The ratio Qt draws, shapes and places the views at, whatever screen holds the
    // window's centre: near the border the two can differ for a while.
    const double ratio = devicePixelRatioF();
    if (isOursAt(ratio) && size() == sizeInPoints_) return;
    // Only a size that is ours at some screen's scale: any other is the window
    // manager's or the user's to keep.
    const std::vector<ScreenSpace> all = ScreenPixelMap::current().screens();
    if (std::none_of(all.begin(), all.end(), [&](const ScreenSpace& s) { return isOursAt(s.ratio); })) return;
    ++sizesTakenBack_;
    lastSizeTakenBack_.start();
    if (size() != sizeInPoints_) {
        // Qt holds another size in points (it kept the X pixels across): through Qt,
        // which then asks the X server for the size at its ratio.
        takingBackSize_ = true;
        resize(sizeInPoints_);
        takingBackSize_ = false;
    }
    // Qt believes the window has its size while the X server's window has that size at
    // the scale of another screen: no resize would ever come from Qt.
    pixels = windowPixelSize(this);
    if (pixels && !isOursAt(devicePixelRatioF()))
        resizeWindowInPixels(this, QSize(int(std::round(sizeInPoints_.width() * devicePixelRatioF())),
                                         int(std::round(sizeInPoints_.height() * devicePixelRatioF()))));
}

void OverlayWindow::screenChanged() {
    // The new screen's scale: the shape in X pixels and the size follow.
    reapplyShapeAtCurrentRatio();
    checkSizeSoon();
}

void OverlayWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (QWindow* handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, &OverlayWindow::screenChanged, Qt::UniqueConnection);
    if (visible && isVisible()) emit shown();
}

void OverlayWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!event->spontaneous()) sizesTakenBack_ = 0;
    reapplyShapeAtCurrentRatio();
    emit moved();
    if (event->spontaneous()) checkSizeSoon();
}

void OverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!event->spontaneous() && !takingBackSize_) {
        sizeInPoints_ = size();
        sizesTakenBack_ = 0;
    }
    emit resized();
    updateShape();
    if (event->spontaneous()) checkSizeSoon();
}

#include "moc_OverlayWindow.cpp"
