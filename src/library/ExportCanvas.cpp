#include "library/ExportCanvas.h"

#include "platform/ImageFile.h"
#include "style/MockupRenderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// 72 dots per inch in dots per metre: one point per pixel.
constexpr int POINT_PER_PIXEL_DOTS_PER_METRE = 2835;

QImage pointSizedImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDotsPerMeterX(POINT_PER_PIXEL_DOTS_PER_METRE);
    image.setDotsPerMeterY(POINT_PER_PIXEL_DOTS_PER_METRE);
    return image;
}

} // namespace

std::optional<QImage> exportCanvas(int width, int height, const CanvasDrawing& draw) {
    if (width <= 0 || height <= 0 || !withinImageLimits(width, height)) return std::nullopt;
    QImage canvas = pointSizedImage(width, height);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    {
        QPainter painter;
        if (!painter.begin(&canvas)) return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Canvas target{painter, double(height)};
        draw(target, QRectF(0, 0, width, height));
    }
    return canvas;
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
