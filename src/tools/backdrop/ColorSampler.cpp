/*
 * Freezes every screen as an image, covers each with a window showing its image, and reports the
 * colour of the pixel clicked. start waits briefly, showOverlays grabs and then shows, and the
 * overlays pass a left click, a right click or Esc to finish. finish acts only once: it takes the
 * overlays down and emits the answer, empty on a cancel or a failed grab. Colours are read from
 * the grabs, not from the live screen.
 */
#include "tools/backdrop/ColorSampler.h"

#include "platform/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A menu closed just before may still be on the screen until what lay under it has
// repainted (always so without a compositor): the grab waits that long.
constexpr int GRAB_DELAY_MS = 150;
// The loupe shows LOUPE_PIXELS x LOUPE_PIXELS grab pixels, each LOUPE_ZOOM points wide.
constexpr int LOUPE_PIXELS = 11;
constexpr int LOUPE_ZOOM = 10;
constexpr int LOUPE_OFFSET = 24;
constexpr int LABEL_HEIGHT = 22;

} // namespace

// Scales overlay points to grab pixels: 100.6 at a ratio of 2 gives 201.2, so pixel 201. Points
// past an edge are clamped to the last pixel, and the inner max keeps the upper bound from going
// below 0, as std::clamp requires.
QPoint grabPixel(const QPointF& overlayPoint, double devicePixelRatio, const QSize& grabSize) {
    const int x = int(std::floor(overlayPoint.x() * devicePixelRatio));
    const int y = int(std::floor(overlayPoint.y() * devicePixelRatio));
    return {std::clamp(x, 0, std::max(0, grabSize.width() - 1)), std::clamp(y, 0, std::max(0, grabSize.height() - 1))};
}

ColorSampler::ColorSampler(QObject* parent)
    : QObject(parent) {}

ColorSampler::~ColorSampler() {
    // finish empties this list, so overlays are deleted here only when the sampler goes while they
    // are still up.
    qDeleteAll(overlays_);
}

void ColorSampler::start() {
    // With this object as context, the call is dropped if the sampler is destroyed during the
    // delay.
    QTimer::singleShot(GRAB_DELAY_MS, this, &ColorSampler::showOverlays);
}

void ColorSampler::showOverlays() {
    // Overlays shown after finish would stay up, because a second finish returns at once.
    if (finished_) return;
    // Every screen is grabbed before the first overlay is shown, so no grab contains an overlay.
    // One failed grab cancels the whole pick.
    QList<std::pair<QScreen*, QImage>> grabs;
    for (QScreen* screen : QGuiApplication::screens()) {
        QImage grab = screen->grabWindow(0).toImage();
        if (grab.isNull()) return finish(std::nullopt);
        grabs.append({screen, grab});
    }
    if (grabs.isEmpty()) return finish(std::nullopt);

    QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos());
    ColorSamplerOverlay* keyOverlay = nullptr;
    for (const auto& [screen, grab] : grabs) {
        auto* overlay = new ColorSamplerOverlay(screen, grab, this);
        overlays_.append(overlay);
        overlay->show();
        setOnAllDesktops(overlay);
        // Takes the first overlay, then the one under the pointer if there is one, as screenAt can
        // return null. The list is not empty, so keyOverlay is set after the loop.
        if (!keyOverlay || screen == underPointer) keyOverlay = overlay;
    }
    keyOverlay->raise();
    keyOverlay->activateWindow();
    keyOverlay->setFocus(Qt::ActiveWindowFocusReason);
    // Esc reaches the sampler wherever the keyboard focus was.
    keyOverlay->grabKeyboard();
}

void ColorSampler::finish(std::optional<RGBColor> picked) {
    if (finished_) return;
    // Set before the teardown and the signal, so that a call arriving during either does nothing.
    finished_ = true;
    for (ColorSamplerOverlay* overlay : overlays_) {
        overlay->releaseKeyboard();
        overlay->hide();
        // The call can come from an overlay's own event handler, so the overlay must outlive it.
        overlay->deleteLater();
    }
    overlays_.clear();
    // A receiver may delete this sampler: the signal goes last.
    emit finished(picked);
}

ColorSamplerOverlay::ColorSamplerOverlay(QScreen* screen, const QImage& grab, ColorSampler* sampler)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint)
    , screen_(screen)
    , grab_(grab)
    , sampler_(sampler) {
    // paintEvent covers the whole widget with the grab, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Pick Color"));
    // Without tracking, move events come only while a button is held, and the loupe would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
}

RGBColor ColorSamplerOverlay::colorAt(const QPointF& overlayPoint) const {
    const QPoint pixel = grabPixel(overlayPoint, grab_.devicePixelRatio(), grab_.size());
    // Whole 8-bit steps, as the screen holds them.
    const QColor c = grab_.pixelColor(pixel).toRgb();
    return {c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0};
}

void ColorSamplerOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawing into rect() scales the grab's device pixels to the widget's points.
    painter.drawImage(rect(), grab_);
    if (pointer_) drawLoupe(painter, *pointer_);
}

void ColorSamplerOverlay::drawLoupe(QPainter& painter, const QPoint& pointer) const {
    const int side = LOUPE_PIXELS * LOUPE_ZOOM;
    // Beside the pointer, on the side where it fits.
    QRect loupe(pointer + QPoint(LOUPE_OFFSET, LOUPE_OFFSET), QSize(side, side));
    // On an overlay 1920 wide with the pointer at 1900, the loupe would end at 2033, so it moves
    // to end at 1876, left of the pointer. The vertical test also leaves room for the label below.
    if (loupe.right() > width()) loupe.moveRight(pointer.x() - LOUPE_OFFSET);
    if (loupe.bottom() + LABEL_HEIGHT > height()) loupe.moveBottom(pointer.y() - LOUPE_OFFSET - LABEL_HEIGHT);

    const QPoint centre = grabPixel(pointer, grab_.devicePixelRatio(), grab_.size());
    const int half = LOUPE_PIXELS / 2;
    // Black remains where the loupe reaches beyond the grab, as those cells are skipped below.
    painter.fillRect(loupe, Qt::black);
    for (int row = 0; row < LOUPE_PIXELS; ++row) {
        for (int column = 0; column < LOUPE_PIXELS; ++column) {
            const QPoint at = centre + QPoint(column - half, row - half);
            if (!grab_.rect().contains(at)) continue;
            painter.fillRect(loupe.left() + column * LOUPE_ZOOM, loupe.top() + row * LOUPE_ZOOM, LOUPE_ZOOM,
                             LOUPE_ZOOM, grab_.pixelColor(at));
        }
    }
    const QRect picked(loupe.left() + half * LOUPE_ZOOM, loupe.top() + half * LOUPE_ZOOM, LOUPE_ZOOM, LOUPE_ZOOM);
    painter.setPen(QPen(Qt::white, 1));
    // Both outlines lie just outside the middle cell and leave its colour uncovered; white within
    // black shows on light and dark pixels alike.
    painter.drawRect(picked.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(picked.adjusted(-2, -2, 1, 1));
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    painter.drawRect(loupe);

    const QRect label(loupe.left(), loupe.bottom() + 1, side, LABEL_HEIGHT);
    painter.fillRect(label, QColor(0, 0, 0, 200));
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, sRGBHex(colorAt(pointer)));
}

void ColorSamplerOverlay::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    update();
}

void ColorSamplerOverlay::mousePressEvent(QMouseEvent* event) {
    if (!sampler_) return;
    if (event->button() == Qt::LeftButton) {
        sampler_->finish(colorAt(event->position()));
    } else if (event->button() == Qt::RightButton) {
        sampler_->finish(std::nullopt);
    }
}

void ColorSamplerOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && sampler_) return sampler_->finish(std::nullopt);
    QWidget::keyPressEvent(event);
}

#include "moc_ColorSampler.cpp"
