#include "library/ExportCanvas.h"

#include "platform/ImageFile.h"
#include "style/MockupRenderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// 72 dots per inch in dots per metre: one point per pixel.
constexpr int POINT_PER_PIXEL_DOTS_PER_METRE = 2835;

void setPointSized(QImage& image) {
    image.setDotsPerMeterX(POINT_PER_PIXEL_DOTS_PER_METRE);
    image.setDotsPerMeterY(POINT_PER_PIXEL_DOTS_PER_METRE);
}

QImage pointSizedImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) setPointSized(image);
    return image;
}

} // namespace

bool drawCanvasRows(const QImage& canvas, int firstRow, int rowCount, const CanvasDrawing& draw) {
    if (canvas.isNull()) return false;
    firstRow = std::max(firstRow, 0);
    rowCount = std::min(rowCount, canvas.height() - firstRow);
    if (rowCount <= 0) return true;
    // A painter of its own on the canvas's own pixels, not a copy: constBits() does not
    // detach, which bits() would do on every thread at once. The whole canvas and a clip,
    // rather than a view of the rows moved into place, so that every coordinate rounds
    // as it does when the canvas is drawn whole.
    QImage whole(const_cast<uchar*>(canvas.constBits()), canvas.width(), canvas.height(),
                 canvas.bytesPerLine(), canvas.format());
    setPointSized(whole);
    QPainter painter;
    if (!painter.begin(&whole)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (rowCount < canvas.height()) painter.setClipRect(QRect(0, firstRow, canvas.width(), rowCount));
    Canvas target{painter, double(canvas.height())};
    draw(target, QRectF(0, 0, canvas.width(), canvas.height()));
    return true;
}

void drawBackdrop(Canvas& canvas, const QRectF& bounds, const BackdropColors& colors) {
    canvas.painter.save();
    canvas.painter.setRenderHint(QPainter::Antialiasing, false);
    drawVerticalGradient(canvas.painter, canvas.height, bounds, colors.top, colors.bottom);
    canvas.painter.restore();
}

QFont exportLabelFont(double points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::Medium);
    return font;
}

double textLineWidth(const QString& text, const QFont& font) {
    static const QImage device = pointSizedImage(1, 1);
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

void drawTextLine(Canvas& canvas, const QString& text, const QFont& font, const QColor& colour,
                  const QPointF& origin) {
    QPainter& painter = canvas.painter;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The baseline stands the descent above the line box's lower edge.
    painter.drawText(canvas.qtPoint({origin.x(), origin.y() + metrics.descent()}), text);
    painter.restore();
}

QColor toQColor(const RGBColor& colour) {
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue), float(colour.alpha));
}
