#include "style/MockupRenderer.h"

#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "platform/Memory.h"
#include "platform/PngEncoder.h"
#include "style/BodyShadow.h"
#include "style/CaptureError.h"
#include "style/MockupGeometry.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>


namespace {

// Stripes of the canvas encoded apart: enough that the last, encoded after the decoding
// ends, is short.
constexpr int MAX_STRIPES = 16;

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
    return QImage(pixels + canvas.bytesPerLine() * rows.top(), canvas.width(), rows.height(), canvas.bytesPerLine(),
                  canvas.format());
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
bool drawFrame(const QImage& canvas, const MockupGeometry& g, const StyleConfig& style, const QRect& rows) {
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
bool drawScreen(const QImage& canvas, const MockupGeometry& g, const QImage& source, const QRect& rows) {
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

// Renders running at once (a batch frames a file on every core) each hold a canvas and a
// decoded source whole. Together their pixels stay within this budget, so that a batch's
// peak memory is known whatever its thread count: four screenshot-sized renders with
// portrait backdrops. A render waits for room; one larger than the whole budget runs
// once it is alone. A render on the main thread, which a user waits on and which comes
// one at a time, never waits.
constexpr qint64 PIXEL_BUDGET_BYTES = 144LL * 1024 * 1024;

class PixelBudget {
  public:
    class Lease {
      public:
        Lease(PixelBudget& budget, qint64 bytes)
            : budget_(budget)
            , held_(budget.take(bytes)) {}
        ~Lease() { budget_.giveBack(held_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        // Hands back what a finished part of the render held.
        void giveBack(qint64 bytes) {
            bytes = std::min(bytes, held_);
            held_ -= bytes;
            budget_.giveBack(bytes);
        }

      private:
        PixelBudget& budget_;
        qint64 held_;
    };

    static PixelBudget& shared() {
        static PixelBudget budget;
        return budget;
    }

  private:
    qint64 take(qint64 bytes) {
        const QCoreApplication* application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()) return 0;
        bytes = std::clamp<qint64>(bytes, 0, PIXEL_BUDGET_BYTES);
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return free_ >= bytes; });
        free_ -= bytes;
        return bytes;
    }
    void giveBack(qint64 bytes) {
        if (bytes == 0) return;
        std::lock_guard lock(mutex_);
        free_ += bytes;
        room_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable room_;
    qint64 free_ = PIXEL_BUDGET_BYTES;
};

} // namespace

void drawVerticalGradient(QPainter& painter, double canvasHeight, const QRectF& rect, const RGBColor& top,
                          const RGBColor& bottom) {
    const CanvasRect area{rect.x(), rect.y(), rect.width(), rect.height()};
    for (const GradientBand& band : gradientBands(area, top, bottom))
        painter.fillRect(toQt(band.rect, canvasHeight), toQColor(band.color));
}

QImage renderPhoneMockup(const QImage& source, const StyleConfig& style) {
    const MockupGeometry g = mockupGeometry(source.width(), source.height(), style);
    if (!withinImageLimits(g.canvasWidth, g.canvasHeight)) return {};
    QImage canvas = transparentCanvas(g.canvasWidth, g.canvasHeight);
    if (canvas.isNull()) return {};
    // In the stripes that createPhoneMockup draws apart, one after another, so that both
    // give the very same pixels: Qt's antialiasing of an edge near the border of the
    // image it paints on can differ by a level from that of the same edge elsewhere.
    const PngStripeEncoder stripes(canvas, false, MAX_STRIPES, true);
    for (int stripe = 0, first = 0; stripe < stripes.stripeCount(); first = stripes.endRow(stripe++)) {
        const QRect rows(0, first, canvas.width(), stripes.endRow(stripe) - first);
        if (!drawFrame(canvas, g, style, rows) || !drawScreen(canvas, g, source, rows)) return {};
    }
    return canvas;
}

QImage createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style) {
    return createPhoneMockup(from, at, style, imageWorkers());
}

QImage createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style, QThreadPool& helpers) {
    const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(from);
    if (!reader) throw CaptureError::unreadableImage();
    // The canvas follows from the header's size alone: refuse an oversized one before
    // paying for decoding, and draw the frame while the source decodes.
    const MockupGeometry g = mockupGeometry(reader->size().width(), reader->size().height(), style);
    if (!withinImageLimits(g.canvasWidth, g.canvasHeight)) throw CaptureError::cannotCreateImage();
    const qint64 sourceBytes = qint64(reader->size().width()) * reader->size().height() * 4;
    PixelBudget::Lease lease(PixelBudget::shared(), qint64(g.canvasWidth) * g.canvasHeight * 4 + sourceBytes);
    QImage canvas = transparentCanvas(g.canvasWidth, g.canvasHeight);
    if (canvas.isNull()) throw CaptureError::cannotCreateImage();

    // The canvas is drawn and encoded in stripes of rows, each on its own, on the free
    // threads. The frame of every stripe and the whole of the stripes clear of the screen
    // need only the geometry: they go while the source decodes. The screen of a stripe
    // follows once its source rows are decoded: what is left when the decoding ends is
    // the last stripe of the screen. Known opaque from the style alone, the canvas is
    // written as RGB.
    const bool opaque = style.backdrop != Backdrop::none && !style.roundedBackdrop;
    PngStripeEncoder encoder(canvas, opaque, MAX_STRIPES, true);
    const int stripeCount = encoder.stripeCount();
    const auto rowsOf = [&](int stripe) {
        const int first = stripe == 0 ? 0 : encoder.endRow(stripe - 1);
        return QRect(0, first, canvas.width(), encoder.endRow(stripe) - first);
    };
    const std::pair<int, int> touched = screenRows(g);
    const int screenTop = touched.first, screenEnd = touched.second;
    const auto showsScreen = [&](int stripe) {
        const QRect rows = rowsOf(stripe);
        return rows.top() < screenEnd && rows.bottom() >= screenTop;
    };
    std::atomic<bool> drawn{true};
    // Per stripe, its frame: 0 not started, 1 being drawn, 2 drawn. Drawn once, by the
    // first thread to come for it; another waits for that one.
    std::unique_ptr<std::atomic<int>[]> framePhase(new std::atomic<int>[size_t(stripeCount)]);
    for (int i = 0; i < stripeCount; ++i)
        framePhase[i].store(0);
    const auto drawFrameOf = [&](int stripe) {
        std::atomic<int>& phase = framePhase[stripe];
        int expected = 0;
        if (phase.compare_exchange_strong(expected, 1)) {
            if (!drawFrame(canvas, g, style, rowsOf(stripe))) drawn.store(false);
            phase.store(2);
            phase.notify_all();
            return;
        }
        for (int now; (now = phase.load()) != 2;)
            phase.wait(now);
    };
    SharedWork work(helpers); // after all it refers to: it finishes before they go
    for (int stripe = 0; stripe < stripeCount; ++stripe) {
        if (showsScreen(stripe))
            work.add([&, stripe] { drawFrameOf(stripe); });
    }
    for (int stripe = 0; stripe < stripeCount; ++stripe) {
        if (!showsScreen(stripe))
            work.add([&, stripe] {
                drawFrameOf(stripe);
                encoder.encode(stripe);
            });
    }
    int stripesHandedOut = 0;
    const auto handOutUpTo = [&](const QImage& source, int finalRow) {
        for (; stripesHandedOut < stripeCount && encoder.endRow(stripesHandedOut) <= finalRow; ++stripesHandedOut) {
            const int stripe = stripesHandedOut;
            if (!showsScreen(stripe)) continue;
            // Its own reference to the source: the decoder's may be gone by the time it runs.
            work.add([&, stripe, source] {
                drawFrameOf(stripe);
                if (!drawScreen(canvas, g, source, rowsOf(stripe))) drawn.store(false);
                encoder.encode(stripe);
            });
        }
    };
    const int sourceTop = int(std::round(toQt(g.screen, g.canvasHeight).top()));
    std::optional<QImage> source = reader->read([&](const QImage& decoding, int rows) {
        handOutUpTo(decoding, rows == decoding.height() ? canvas.height() : sourceTop + rows);
    });
    if (!source) throw CaptureError::unreadableImage();
    handOutUpTo(*source, canvas.height());
    source.reset();
    work.finish();
    if (!drawn.load()) throw CaptureError::cannotCreateImage();
    lease.giveBack(sourceBytes); // the source's memory went with the last stripe drawn
    QByteArray png = encoder.png();
    // A canvas that was not opaque after all is written with its alpha.
    if (png.isEmpty()) png = encodePng(canvas, helpers);
    if (png.isEmpty()) throw CaptureError::cannotCreateImage();
    if (!writeFileAtomically(at, png)) throw CaptureError::cannotSaveImage();
    return canvas;
}
