/*
 * Supplies the application's icon, painting the fallback picture in code at six fixed sizes, so it
 * depends on no image file.
 */
#include "shell/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap drawnIcon(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels; without this, the corners outside the rounded tile
    // would show them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a square of 128 units: at size 32 the scale is 0.25, so the
    // tile's 120 units cover 30 pixels.
    painter.scale(size / 128.0, size / 128.0);
    QLinearGradient backdrop(0, 4, 0, 124);
    backdrop.setColorAt(0, QColor(0x4A, 0x90, 0xE2));
    backdrop.setColorAt(1, QColor(0x2C, 0x3E, 0x91));
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);
    painter.setBrush(QColor(0x11, 0x11, 0x11));
    painter.setPen(QPen(QColor(255, 255, 255, 128), 1.5));
    painter.drawRoundedRect(QRectF(38, 14, 52, 100), 11, 11);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xDD, 0xE7, 0xF5));
    painter.drawRoundedRect(QRectF(43, 19, 42, 90), 7, 7);
    painter.setBrush(QColor(0x11, 0x11, 0x11));
    painter.drawRoundedRect(QRectF(57, 22, 14, 4), 2, 2);
    return pixmap;
}

} // namespace

QIcon applicationIcon() {
    QIcon drawn;
    for (int size : {16, 22, 32, 48, 64, 128})
        drawn.addPixmap(drawnIcon(size));
    // The fallback is an argument, so it is painted on each call, even when the theme has the
    // icon.
    return QIcon::fromTheme(QStringLiteral("caselume"), drawn);
}
