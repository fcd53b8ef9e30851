#include "shell/BarStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

QString rgba(const RGBColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRound(c.red * 255))
        .arg(qRound(c.green * 255))
        .arg(qRound(c.blue * 255))
        .arg(c.alpha);
}

} // namespace

void styleToolbarButton(QPushButton* button, bool emphasized) {
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    const QString background =
        emphasized ? QStringLiteral("rgb(0, 122, 255)") : QStringLiteral("rgba(255, 255, 255, 0.14)");
    const QString border =
        emphasized ? QStringLiteral("none") : QStringLiteral("1px solid rgba(255, 255, 255, 0.18)");
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 6px; color: white;"
                       " font-size: 12px; font-weight: 600; padding: 0px; }"
                       "QPushButton:pressed { background: rgba(255, 255, 255, 0.3); }"
                       "QPushButton:disabled { color: rgba(255, 255, 255, 0.4); }")
            .arg(background, border));
}

void styleStylePopup(QComboBox* popup) {
    popup->setFocusPolicy(Qt::NoFocus);
    popup->setStyleSheet(QStringLiteral(
        "QComboBox { background: rgba(38, 38, 38, 0.97); border: 1.5px solid rgba(255, 255, 255, 0.85);"
        " border-radius: 5px; color: white; font-size: 11px; font-weight: 600; padding: 0px 4px; }"
        "QComboBox::drop-down { border: none; width: 12px; }"
        // A style sheet that borders the box drops the style's own arrow; style sheets
        // draw no shapes of their own, so the arrow is a picture.
        "QComboBox::down-arrow { image: url(:/shell/popup-arrow.svg); width: 8px; height: 5px; }"
        "QComboBox QAbstractItemView { background: rgb(38, 38, 38); color: white; font-size: 11px;"
        " font-weight: 600; selection-background-color: rgb(0, 122, 255); }"));
    popup->ensurePolished();
    popup->view()->ensurePolished();
    // The list is as wide as its longest title ("Rounded corners" with its check box),
    // never the bar's narrow button width, which would cut titles in the middle.
    const int widest = popup->view()->sizeHintForColumn(popup->modelColumn());
    const int scrollBar = popup->view()->verticalScrollBar()->sizeHint().width();
    popup->view()->setMinimumWidth(widest + scrollBar + 2 * popup->view()->frameWidth() + 8);
}

QString swatchStyleSheet(const RGBColor& color) {
    return QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255, 255, 255, 0.6);"
                          " border-radius: 3px; }")
        .arg(rgba(color));
}

void SizeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}
