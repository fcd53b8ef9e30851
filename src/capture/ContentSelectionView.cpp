/*
 * Turns a left-button drag into a rectangle of fixed proportions and paints it as a clear hole in
 * the dimmed screen. The mouse handlers store two points in bottom-left coordinates and ask for a
 * repaint; selectionRect() derives the rectangle from them, so what is painted and what is
 * reported on release come from the same state. Release and Escape both end in finish(), which
 * hands the result to the completion.
 */
#include "capture/ContentSelectionView.h"

#include "capture/ContentSelection.h"
#include "core/ScreenCoordinates.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor DIMMING = QColor::fromRgbF(0, 0, 0, 0.28f);
const QColor SELECTION_STROKE = QColor(0, 122, 255);
const QColor BADGE_FILL = QColor::fromRgbF(0, 0, 0, 0.72f);
const QColor HINT_FILL = QColor::fromRgbF(0, 0, 0, 0.78f);

// Qt 6.4 cannot ask a font for tabular digits; the usual Linux UI fonts (DejaVu Sans,
// Cantarell, Noto Sans) have them by default, so the badge does not jitter while dragging.
QFont overlayFont(const QFont& base, int pixelSize) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// `completion` must hold a callable, as finish() calls it without testing it.
ContentSelectionView::ContentSelectionView(double ratio, Completion completion, QWidget* parent)
    : QWidget(parent)
    , ratio_(ratio)
    , completion_(std::move(completion)) {
    // Lets a click or Tab give the view the keyboard, which Escape needs to reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void ContentSelectionView::setFrozenBackdrop(const QPixmap& backdrop) {
    backdrop_ = backdrop;
    update();
}

Rect ContentSelectionView::bounds() const {
    return {0, 0, double(width()), double(height())};
}

// Flips y against the current height: in a view 1000 points high, widget y 100 becomes y 900.
Point ContentSelectionView::fromWidget(const QPointF& p) const {
    return fromQtPoint(p, height());
}

QRectF ContentSelectionView::toWidget(const Rect& r) const {
    return toQtRectF(r, height());
}

// The `::` is needed because this member hides the free function of the same name.
std::optional<Rect> ContentSelectionView::selectionRect() const {
    if (!startPoint_ || !currentPoint_) return std::nullopt;
    return ::selectionRect(*startPoint_, *currentPoint_, ratio_);
}

// The flag is set before the call, so a completion that leads back here returns at once instead of
// reporting twice.
void ContentSelectionView::finish(std::optional<Rect> rect) {
    if (finished_) return;
    finished_ = true;
    completion_(rect);
}

void ContentSelectionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Setting both points drops the rectangle of an earlier drag.
    startPoint_ = currentPoint_ = fromWidget(event->position());
    update();
}

void ContentSelectionView::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are tested. Qt keeps sending
    // moves while the button is down, even from outside the view, hence the clamping below.
    if (!(event->buttons() & Qt::LeftButton) || !startPoint_) return QWidget::mouseMoveEvent(event);
    currentPoint_ = clampedToBounds(fromWidget(event->position()), bounds());
    update();
}

void ContentSelectionView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !startPoint_) return QWidget::mouseReleaseEvent(event);
    currentPoint_ = clampedToBounds(fromWidget(event->position()), bounds());
    update();
    const std::optional<Rect> rect = selectionRect();
    // A rectangle that is too small is reported like Escape, as none; the receiver cannot tell the
    // two apart.
    finish(rect && isLargeEnoughSelection(*rect) ? rect : std::nullopt);
}

void ContentSelectionView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return finish(std::nullopt);
    QWidget::keyPressEvent(event);
}

void ContentSelectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    // Source and target rectangles are both given, so the image is scaled to the view: a 3840 x
    // 2160 grab still fills a 1920 x 1080 view.
    if (!backdrop_.isNull()) painter.drawPixmap(whole, backdrop_, backdrop_.rect());
    painter.fillRect(whole, DIMMING);

    if (const std::optional<Rect> selection = selectionRect()) {
        QPainterPath hole;
        hole.addRoundedRect(toWidget(*selection), 18, 18);
        painter.save();
        // Over a backdrop the hole is the undimmed image drawn again inside the clip. Without one
        // the pixels themselves must become transparent, which needs Source mode: blending a
        // transparent colour normally would change nothing.
        if (!backdrop_.isNull()) {
            painter.setClipPath(hole);
            painter.drawPixmap(whole, backdrop_, backdrop_.rect());
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillPath(hole, Qt::transparent);
        }
        // Drops the clip or Source mode before the border is stroked; a clip left in place would
        // cut off its outer half.
        painter.restore();
        painter.strokePath(hole, QPen(SELECTION_STROKE, 3));

        const QFont font = overlayFont(this->font(), 13);
        const QString text = sizeBadgeText(*selection);
        const QFontMetricsF metrics(font);
        const Size textSize{metrics.horizontalAdvance(text), metrics.height()};
        const Rect box = sizeBadgeBox(*selection, textSize);
        QPainterPath badge;
        badge.addRoundedRect(toWidget(box), 7, 7);
        painter.fillPath(badge, BADGE_FILL);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The box is in bottom-left coordinates, so the inset is added to its lower left corner
        // and toWidget() does the flip.
        painter.drawText(toWidget({box.x + sizeBadgeTextInset.width, box.y + sizeBadgeTextInset.height,
                                   textSize.width, textSize.height}),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }

    // Painted last, so the hint stays readable where the selection or its badge reaches it.
    const QFont font = overlayFont(this->font(), 15);
    const QFontMetricsF metrics(font);
    const Size textSize{metrics.horizontalAdvance(SELECTION_HINT_TEXT), metrics.height()};
    const Rect box = hintBox(bounds(), textSize);
    QPainterPath hint;
    hint.addRoundedRect(toWidget(box), 10, 10);
    painter.fillPath(hint, HINT_FILL);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(toWidget({box.x + hintTextInset.width, box.y + hintTextInset.height, textSize.width,
                               textSize.height}),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, SELECTION_HINT_TEXT);
}

#include "moc_ContentSelectionView.cpp"
