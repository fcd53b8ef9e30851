#include "capture/PreviewWindow.h"

#include "capture/CaptureMessages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <cmath>

namespace {

// Layout rectangles are in content points, origin bottom left; widgets take top-left
// whole pixels, edges rounded half away from zero.
QRect toWidgetRect(const QRectF& r, double contentHeight) {
    const double top = contentHeight - r.y() - r.height();
    const int left = int(std::round(r.x()));
    const int right = int(std::round(r.x() + r.width()));
    const int topEdge = int(std::round(top));
    const int bottom = int(std::round(top + r.height()));
    return QRect(left, topEdge, right - left, bottom - topEdge);
}

} // namespace

void PreviewImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void PreviewImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    const QSizeF fitted = image_.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

PreviewWindow::PreviewWindow(const PreviewLayout& layout, bool restylable)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(restylable ? RESTYLABLE_PREVIEW_TITLE : FIXED_PREVIEW_TITLE);
    const double height = layout.contentSize.height();
    setFixedSize(int(std::round(layout.contentSize.width())), int(std::round(height)));

    imageView_ = new PreviewImageView(this);
    imageView_->setGeometry(toWidgetRect(layout.imageRect, height));

    if (restylable) {
        auto popup = [&](const QRectF& rect) {
            auto* made = new QComboBox(this);
            made->setGeometry(toWidgetRect(rect, height));
            return made;
        };
        canvasPopup_ = popup(layout.canvasPopupRect);
        backdropPopup_ = popup(layout.backdropPopupRect);
        framePopup_ = popup(layout.framePopupRect);
    }

    discardButton_ = new QPushButton(QStringLiteral("Discard"), this);
    discardButton_->setGeometry(toWidgetRect(layout.discardButtonRect, height));
    saveButton_ = new QPushButton(QStringLiteral("Save…"), this);
    saveButton_->setGeometry(toWidgetRect(layout.saveButtonRect, height));
    // Not the button's own shortcut, which plays the button's press before `clicked`.
    saveKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    saveKey_->setAutoRepeat(false);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closing(this);
}
