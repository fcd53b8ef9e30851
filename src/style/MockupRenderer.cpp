#include "style/MockupRenderer.h"

#include "platform/ImageFile.h"
#include "platform/Memory.h"
#include "style/BodyShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Bands of the canvas drawn apart: enough that the last, drawn and encoded after the
// source is decoded, is short; few enough that a band is many rows.
constexpr int MAX_BANDS = 16;
constexpr int MIN_ROWS_PER_BAND = 128;

// The one place where canvas rectangles (origin bottom left, y up) become Qt's
// (origin top left, y down).
QRectF toQt(const CanvasRect& rect, double canvasHeight) {
    return {rect.x, canvasHeight - rect.y - rect.height, rect.width, rect.height};
}

QColor toQColor(const RGBColor& color) {
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(rect, radius, radius);
}

void drawBackdrop(QPainter& painter, const MockupGeometry& g, const StyleConfig& style) {
    if (style.backdrop == Backdrop::none) return;
    const bool custom = style.backdrop == Backdrop::custom;
    const RGBColor top = custom ? style.customBackdropColor : topColor(style.backdrop);
    const RGBColor bottom = custom ? style.customBackdropColor : bottomColor(style.backdrop);
    const QRectF whole(0, 0, g.canvasWidth, g.canvasHeight); // the same in both spaces
    if (style.roundedBackdrop) {
        QPainterPath clip;
        clip.addRoundedRect(whole, g.backdropRadius, g.backdropRadius);
        painter.setClipPath(clip);
    }
    drawVerticalGradient(painter, g.canvasHeight, whole, top, bottom);
    painter.setClipping(false);
}

// A fully transparent ARGB32 premultiplied canvas, in memory of its own: zeroed by the
// system without a pass over it (QImage::fill would also fan the work out to a thread
// pool, costlier than the fill itself), and given back whole when the canvas goes.
QImage transparentCanvas(int width, int height) {
    return imageInOwnMemory(width, height, QImage::Format_ARGB32_Premultiplied);
}

bool beginPainting(QPainter& painter, QImage& canvas) {
    if (!painter.begin(&canvas)) return false;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    return true;
}

QColor bodyColor(const MockupGeometry& g, const StyleConfig& style) {
    return g.framed ? toQColor(bezelColor(style.finish)) : QColor(Qt::white);
}

// A view of the canvas rows `rows` only (Qt coordinates), so that painters on views of
// other rows may work at the same time. The canvas's own pixels are written: it is ours
// and not shared, and bits() would count a detach on every thread at once.
QImage bandOf(const QImage& canvas, const QRect& rows) {
    uchar* const pixels = const_cast<uchar*>(canvas.constBits());
    return QImage(pixels + canvas.bytesPerLine() * rows.top(), canvas.width(), rows.height(),
                  canvas.bytesPerLine(), canvas.format());
}

// A painter on `band`, the canvas rows from `firstRow`, drawing in canvas coordinates.
bool beginPainting(QPainter& painter, QImage& band, int firstRow) {
    if (!beginPainting(painter, band)) return false;
    painter.translate(0, -firstRow);
    return true;
}

// Everything beneath the screen (backdrop, buttons, shadow, body) on the transparent
// canvas, in the canvas rows `rows` only (Qt coordinates): it needs only the geometry,
// not the source's pixels.
bool paintFrame(const QImage& canvas, const MockupGeometry& g, const StyleConfig& style, const QRect& rows) {
    QImage band = bandOf(canvas, rows);
    const double height = g.canvasHeight;
    const QRectF body = toQt(g.body, height);
    {
        QPainter painter;
        if (!beginPainting(painter, band, rows.top())) return false;
        drawBackdrop(painter, g, style);
        for (const CanvasRect& button : g.buttons)
            fillRoundedRect(painter, toQt(button, height), g.buttonRadius, bodyColor(g, style));
    }
    // The shadow falls downwards: in Qt's space that is towards larger y.
    drawBodyShadow(band, body, g.bodyRadius, g.shadowOffset, g.shadowBlur, g.shadowAlpha, rows.top());
    QPainter painter;
    if (!beginPainting(painter, band, rows.top())) return false;
    fillRoundedRect(painter, body, g.bodyRadius, bodyColor(g, style));
    // The edge highlight lies on the bezel, well clear of the screen: drawn here, it
    // need not be drawn again for every band of the screen.
    if (g.framed) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12), g.highlightWidth));
        painter.drawRoundedRect(body, g.bodyRadius, g.bodyRadius);
    }
    return true;
}

// The canvas rows (Qt coordinates) that the screen and the island touch, antialiased
// edges included: the only rows that need the source.
std::pair<int, int> screenRows(const MockupGeometry& g) {
    QRect touched = toQt(g.screen, g.canvasHeight).toAlignedRect();
    if (g.island) touched |= toQt(*g.island, g.canvasHeight).toAlignedRect();
    touched.adjust(0, -1, 0, 1);
    return {touched.top(), touched.bottom() + 1};
}

// The screen content and the island over the frame, in the canvas rows `rows` only (Qt
// coordinates): the source need only be final in those.
bool paintScreen(const QImage& canvas, const MockupGeometry& g, const QImage& source, const QRect& rows) {
    QImage band = bandOf(canvas, rows);
    QPainter painter;
    if (!beginPainting(painter, band, rows.top())) return false;
    painter.setClipRect(rows);
    const double height = g.canvasHeight;
    // The source as a texture on the rounded screen: the same pixels as drawing it
    // under a rounded clip, in one pass. The screen lies on whole pixels, so each
    // source pixel lands on one canvas pixel unchanged.
    const QRectF screen = toQt(g.screen, height);
    QImage content = source;
    content.setDevicePixelRatio(1);
    QBrush texture(content);
    texture.setTransform(QTransform::fromTranslate(screen.x(), screen.y()));
    // Rows clear of the rounded corners are a plain rectangle of source pixels: filled as
    // one, without going over the rounded outline again for every band.
    const int cornerRows = int(std::ceil(g.screenRadius)) + 1;
    const QRect straight = screen.toAlignedRect().adjusted(0, cornerRows, 0, -cornerRows);
    if (straight.top() <= rows.top() && rows.bottom() <= straight.bottom()) {
        painter.fillRect(QRect(straight.left(), rows.top(), straight.width(), rows.height()), texture);
    } else {
        fillRoundedRect(painter, screen, g.screenRadius, texture);
    }
    if (g.island) {
        const QRectF island = toQt(*g.island, height);
        if (rows.intersects(island.toAlignedRect().adjusted(0, -1, 0, 1)))
            fillRoundedRect(painter, island, g.islandRadius, Qt::black);
    }
    return true;
}

} // namespace

MockupRenderer::MockupRenderer(MockupGeometry geometry, const StyleConfig& style)
    : g_(std::move(geometry))
    , style_(style) {
    std::tie(screenTop_, screenEnd_) = screenRows(g_);
}

bool MockupRenderer::drawFrame(const QImage& canvas, const QRect& rows) const {
    return paintFrame(canvas, g_, style_, rows);
}

bool MockupRenderer::drawScreen(const QImage& canvas, const QImage& source, const QRect& rows) const {
    return paintScreen(canvas, g_, source, rows);
}

bool MockupRenderer::showsScreen(const QRect& rows) const {
    return rows.top() < screenEnd_ && rows.bottom() >= screenTop_;
}

QImage MockupRenderer::blankCanvas() const {
    return transparentCanvas(g_.canvasWidth, g_.canvasHeight);
}

int MockupRenderer::sourceTop() const {
    return int(std::round(toQt(g_.screen, g_.canvasHeight).top()));
}

std::vector<int> mockupBandEnds(int canvasHeight) {
    const int count = std::clamp(canvasHeight / MIN_ROWS_PER_BAND, 1, MAX_BANDS);
    std::vector<int> ends(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ends[size_t(i)] = int(qint64(canvasHeight) * (i + 1) / count);
    return ends;
}

void drawVerticalGradient(QPainter& painter, double canvasHeight, const QRectF& rect, const RGBColor& top,
                          const RGBColor& bottom) {
    const CanvasRect area{rect.x(), rect.y(), rect.width(), rect.height()};
    for (const GradientBand& band : gradientBands(area, top, bottom))
        painter.fillRect(toQt(band.rect, canvasHeight), toQColor(band.color));
}

QImage renderPhoneMockup(const QImage& source, const StyleConfig& style) {
    const MockupRenderer renderer(mockupGeometry(source.width(), source.height(), style), style);
    const MockupGeometry& g = renderer.geometry();
    if (!withinImageLimits(g.canvasWidth, g.canvasHeight)) return {};
    const QImage canvas = renderer.blankCanvas();
    if (canvas.isNull()) return {};
    int first = 0;
    for (const int end : mockupBandEnds(canvas.height())) {
        const QRect rows(0, first, canvas.width(), end - first);
        if (!renderer.drawFrame(canvas, rows) || !renderer.drawScreen(canvas, source, rows)) return {};
        first = end;
    }
    return canvas;
}
