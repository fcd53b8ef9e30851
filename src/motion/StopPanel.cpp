/*
 * Builds the floating stop button: a frameless window that stays on top and takes no focus, filled
 * by one button whose click is passed on as stopRequested. A timer that runs from construction
 * makes it blink by switching the button's opacity.
 */
#include "motion/StopPanel.h"

#include "motion/StopPanelPlacement.h"

#include <QGraphicsOpacityEffect>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

StopPanel::StopPanel(bool alphaShows)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , button_(new QPushButton(QStringLiteral("●  REC  —  Stop"), this))
    , opacity_(new QGraphicsOpacityEffect(button_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Set before the mask further down, which takes its shape from rect().
    setFixedSize(int(STOP_PANEL_WIDTH), int(STOP_PANEL_HEIGHT));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    button_->setFixedSize(int(STOP_PANEL_WIDTH), int(STOP_PANEL_HEIGHT));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setToolTip(QStringLiteral("Click to stop recording"));
    button_->setStyleSheet(QStringLiteral("QPushButton { background: #FF3B30; color: white; border: none;"
                                          " border-radius: %1px; font-size: 15px; font-weight: bold; }")
                               .arg(CORNER_RADIUS));
    // Without a compositor the corners would be black squares.
    if (!alphaShows) {
        // A mask either shows a pixel or hides it, so the pill's edges are hard here, without
        // smoothing.
        QPainterPath pill;
        pill.addRoundedRect(QRectF(rect()), CORNER_RADIUS, CORNER_RADIUS);
        setMask(QRegion(pill.toFillPolygon().toPolygon()));
    }
    opacity_->setOpacity(1.0);
    button_->setGraphicsEffect(opacity_);
    connect(button_, &QPushButton::clicked, this, &StopPanel::stopRequested);
    blinkTimer_.setInterval(BLINK_INTERVAL);
    connect(&blinkTimer_, &QTimer::timeout, this, &StopPanel::blink);
    blinkTimer_.start();
}

double StopPanel::buttonOpacity() const {
    return opacity_->opacity();
}

void StopPanel::blink() {
    // Full opacity goes to 0.55 and a lower value back to 1.0, so one whole blink takes two timer
    // intervals.
    opacity_->setOpacity(opacity_->opacity() < 1.0 ? 1.0 : 0.55);
}
