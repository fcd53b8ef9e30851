/*
 * Draws the phone and turns mouse input on it into a size reset, a window move or an edge resize.
 * A press goes through the click rule first, then the geometry lock, and last the grips, which
 * choose between an edge drag and a move; later moves feed whichever began, and a release ends
 * both. Shapes come from PhoneGeometry with y upward and are flipped with the view's height before
 * Qt sees them. A change of shape or position is passed on to the parent overlay.
 */
#include "shell/PhoneView.h"

#include "core/ScreenCoordinates.h"
#include "shell/FrameWindowDelegate.h"
#include "shell/OverlayWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

namespace {

QColor qtColor(const RGBColor& c, double alpha) {
    return QColor::fromRgbF(c.red, c.green, c.blue, alpha);
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRegion regionOf(const QPainterPath& path) {
    // QRegion holds whole pixels, so the curve is rounded to integer points here; smooth edges
    // come from the antialiased painting alone.
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

Qt::CursorShape cursorShape(CursorKind kind) {
    switch (kind) {
    case CursorKind::openHand:
        return Qt::OpenHandCursor;
    case CursorKind::resizeLeftRight:
        return Qt::SizeHorCursor;
    case CursorKind::resizeUpDown:
        return Qt::SizeVerCursor;
    case CursorKind::crosshair:
        return Qt::CrossCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

PhoneView::PhoneView(QWidget* parent)
    : QWidget(parent) {
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
}

void PhoneView::setDelegate(FrameWindowDelegate* delegate) {
    delegate_ = delegate;
    // A delegate need not be a QObject. The flag records whether this one was, since a null
    // QPointer alone cannot tell a destroyed object from a delegate that never was one.
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    delegateIsObject_ = !delegateObject_.isNull();
}

FrameWindowDelegate* PhoneView::delegate() const {
    if (delegateIsObject_ && delegateObject_.isNull()) return nullptr;
    return delegate_;
}

Rect PhoneView::screenRect() const {
    return phoneScreenRect(boundsSize());
}

Rect PhoneView::globalScreenRect() const {
    const QRectF local = toQtRectF(screenRect(), height());
    // The screen area is first flipped to Qt's downward y, shifted by the view's global origin,
    // then flipped back using the height of the global space rather than the view's.
    const QRectF global(QPointF(mapToGlobal(QPoint(0, 0))) + local.topLeft(), local.size());
    return fromQtRect(global, globalSpaceHeight());
}

void PhoneView::setFinish(FrameFinish finish) {
    finish_ = finish;
    update();
}

void PhoneView::setShowIsland(bool show) {
    showIsland_ = show;
    shapeChanged();
    update();
}

void PhoneView::setPlainScreenArea(bool plain) {
    plainScreenArea_ = plain;
    shapeChanged();
    update();
}

QRegion PhoneView::opaqueRegion() const {
    const PhoneShape shape = phoneShape(boundsSize());
    const double h = height();
    // Takes the full rect, not shape.outer: the outline is inset by 1 and its 1.5 wide stroke
    // reaches 0.75 beyond it, so a region cut at the outline would clip the stroke.
    QRegion region = regionOf(roundedPath(rect(), shape.outerRadius));
    if (plainScreenArea_)
        region -= QRegion(toQtRect(shape.screen, h));
    else
        region -= regionOf(roundedPath(toQtRectF(shape.screen, h), shape.screenRadius));
    // The island lies inside the screen area, so it has to be added after the hole is cut; the
    // other order would remove it again.
    if (islandDrawn()) region += regionOf(roundedPath(toQtRectF(shape.island, h), shape.islandRadius));
    return region;
}

void PhoneView::paintEvent(QPaintEvent*) {
    const PhoneShape shape = phoneShape(boundsSize());
    const double h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Practically invisible, but it keeps the whole shape a target for the pointer.
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.002));

    const QPainterPath outer = roundedPath(toQtRectF(shape.outer, h), shape.outerRadius);
    const QPainterPath screen = roundedPath(toQtRectF(shape.screen, h), shape.screenRadius);
    QPainterPath ring = outer;
    // The reversed inner path winds against the outer one, so under the winding rule the two
    // cancel to zero inside the screen area and leave it unfilled.
    ring.addPath(screen.toReversed());
    ring.setFillRule(Qt::WindingFill);

    // The finish none still gets a ring, the same dark one as black.
    const bool darkRing = finish_ == FrameFinish::black || finish_ == FrameFinish::none;
    const QColor ringColor = darkRing ? QColor::fromRgbF(0, 0, 0, 0.88) : qtColor(bezelColor(finish_), 0.92);
    painter.fillPath(ring, ringColor);
    painter.strokePath(outer, QPen(QColor::fromRgbF(1, 1, 1, 0.3), 1.5));
    painter.strokePath(screen, QPen(QColor::fromRgbF(1, 1, 1, 0.18), 1.0));

    if (islandDrawn())
        painter.fillPath(roundedPath(toQtRectF(shape.island, h), shape.islandRadius), Qt::black);
}

void PhoneView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Qt gives the interval and the event's timestamp in milliseconds; ClickRule takes both in
    // seconds.
    const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    const int clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    if (clicks_.mouseDown(event->timestamp() / 1000.0, clickCount, interval)) {
        // Drops any drag still held before the reset, so that further mouse moves do not shift or
        // resize the window just reset.
        move_.end();
        edgeDrag_.reset();
        if (FrameWindowDelegate* d = delegate()) d->resetDefaultSize();
        return;
    }
    // The lock is tested after the click rule, so a press counts towards a pair even while the
    // geometry is locked; only drags are refused here.
    if (const FrameWindowDelegate* d = delegate(); d && d->geometryLocked()) return;

    const ResizeEdges edges = resizeEdgesAt(fromQtPoint(event->position(), height()), boundsSize());
    if (edges) {
        // Stores the frame and pointer position at the press. Each later move passes this same
        // start with the current pointer, so rounding does not add up from step to step.
        if (delegate())
            edgeDrag_ = EdgeDrag{globalFrame(window()),
                                 fromQtPoint(event->globalPosition(), globalSpaceHeight()), edges};
    } else {
        move_.begin(window(), event->globalPosition());
    }
}

void PhoneView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(cursorShape(cursorAt(fromQtPoint(event->position(), height()), boundsSize())));
        return;
    }
    // A true result means a window move is under way and has taken the event; otherwise an edge
    // drag may want it.
    if (move_.moveTo(event->globalPosition())) return;
    if (edgeDrag_) {
        FrameWindowDelegate* d = delegate();
        if (!d) {
            edgeDrag_.reset();
            return;
        }
        d->resizeWindow(*edgeDrag_, fromQtPoint(event->globalPosition(), globalSpaceHeight()));
    }
}

void PhoneView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    move_.end();
    edgeDrag_.reset();
}

void PhoneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shapeChanged();
}

void PhoneView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move shifts the outline within the parent, so the overlay needs telling just as after a
    // resize.
    shapeChanged();
}

void PhoneView::shapeChanged() {
    if (auto* overlay = qobject_cast<OverlayWindow*>(parentWidget())) overlay->updateShape();
}

#include "moc_PhoneView.cpp"
