/*
 * Works out where a phone image, its shadow and the canvas go when the phone is tilted, then
 * paints them. tiltLayout does the geometry alone, with y pointing up; drawTiltedFrame flips it
 * into Qt's y-down coordinates and draws backdrop, shadow and phone in that order, each over the
 * last.
 */
#include "library/TiltedFrame.h"

#include "library/ExportCanvas.h"

#include <QPolygonF>
#include <QTransform>

#include <cmath>

// The left edge keeps its full height while the right edge shrinks to 0.76 of it, centred: for a
// height of 2000 it runs from 240 to 1760.
std::array<QPointF, 4> tiltCorners(double width, double height) {
    return {QPointF(0, height), QPointF(0.94 * width, 0.88 * height), QPointF(0.94 * width, 0.12 * height),
            QPointF(0, 0)};
}

TiltLayout tiltLayout(int phoneWidth, int phoneHeight) {
    const double W = phoneWidth;
    const double H = phoneHeight;
    TiltLayout layout;
    layout.warpedWidth = wholePixelsUp(0.94 * W);
    layout.warpedHeight = phoneHeight;
    const double margin = 0.12 * W;
    // The margin comes from the unwarped width: W = 1001 gives a warped width of 941 and a canvas
    // of 941 + 240.24, rounded up to 1182.
    layout.canvasWidth = wholePixelsUp(layout.warpedWidth + 2 * margin);
    // The phone's box starts at 0.0825 H, so about 0.0375 H stays free above it.
    layout.canvasHeight = wholePixelsUp(1.12 * H);

    const double shadowWidth = 0.86 * layout.warpedWidth;
    const double shadowHeight = 0.045 * H;
    const double shadowBottom = 0.06 * H;
    const double shadowLeft = (layout.canvasWidth - shadowWidth) / 2;
    layout.shadowBase = QRectF(shadowLeft, shadowBottom, shadowWidth, shadowHeight);
    // Stacked ellipses fake a blur: each is larger and fainter than the one before, with alphas
    // 0.22, 0.165, 0.11 and 0.055; k = 4 reaches zero and is skipped.
    for (int k = 0; k < 5; ++k) {
        const double t = 0.25 * k;
        const double alpha = 0.22 * (1 - t);
        if (alpha <= 0) continue;
        const double g = t * shadowWidth * 0.06;
        layout.shadow.push_back(
            {QRectF(shadowLeft - g, shadowBottom - 0.3 * g, shadowWidth + 2 * g, shadowHeight + 0.6 * g),
             alpha});
    }

    // The warped image's box stands on the shadow's horizontal centre line.
    layout.phoneOrigin =
        QPointF((layout.canvasWidth - layout.warpedWidth) / 2.0, shadowBottom + shadowHeight / 2);
    const std::array<QPointF, 4> corners = tiltCorners(W, H);
    for (size_t i = 0; i < corners.size(); ++i)
        layout.corners[i] = layout.phoneOrigin + corners[i];
    return layout;
}

std::optional<QImage> drawTiltedFrame(const QImage& phone, const BackdropColors& colors) {
    if (phone.isNull()) return std::nullopt;
    const TiltLayout layout = tiltLayout(phone.width(), phone.height());
    // One projective map from the image's own corners (Qt coordinates of the image) to
    // the warped corners (Qt coordinates of the canvas); the painter samples the image
    // bilinearly through it and leaves everything outside the quad untouched.
    const double w = phone.width();
    const double h = phone.height();
    // quadToQuad pairs points by index, so this order must match that of tiltCorners.
    const QPolygonF from{QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    QPolygonF to;
    for (const QPointF& corner : layout.corners)
        to << QPointF(corner.x(), layout.canvasHeight - corner.y());
    QTransform warp;
    if (!QTransform::quadToQuad(from, to, warp)) return std::nullopt;
    return canvasImage(layout.canvasWidth, layout.canvasHeight, [&](Canvas& canvas, const QRectF& bounds) {
        QPainter& painter = canvas.painter;
        drawBackdrop(canvas, bounds, colors);

        painter.setPen(Qt::NoPen);
        for (const ShadowEllipse& ellipse : layout.shadow) {
            painter.setBrush(QColor(0, 0, 0, int(std::round(ellipse.alpha * 255))));
            painter.drawEllipse(canvas.qtRect(ellipse.rect));
        }

        painter.setTransform(warp);
        painter.drawImage(QPointF(0, 0), phone);
        painter.resetTransform();
    });
}
