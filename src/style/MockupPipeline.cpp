#include "style/MockupPipeline.h"

#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "platform/PngEncoder.h"
#include "style/CaptureError.h"
#include "style/MockupGeometry.h"
#include "style/MockupRenderer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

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

QImage createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style) {
    return createPhoneMockup(from, at, style, imageWorkers());
}

QImage createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style,
                         QThreadPool& helpers) {
    const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(from);
    if (!reader) throw CaptureError::unreadableImage();
    // The canvas follows from the header's size alone: refuse an oversized one before
    // paying for decoding, and draw the frame while the source decodes.
    const QSize sourceSize = reader->size();
    const MockupRenderer renderer(mockupGeometry(sourceSize.width(), sourceSize.height(), style), style);
    const MockupGeometry& g = renderer.geometry();
    if (!withinImageLimits(g.canvasWidth, g.canvasHeight)) throw CaptureError::cannotCreateImage();
    const qint64 sourceBytes = qint64(sourceSize.width()) * sourceSize.height() * 4;
    PixelBudget::Lease lease(PixelBudget::shared(), qint64(g.canvasWidth) * g.canvasHeight * 4 + sourceBytes);
    QImage canvas = renderer.blankCanvas();
    if (canvas.isNull()) throw CaptureError::cannotCreateImage();

    // The canvas is drawn and encoded in stripes of rows, each on its own, on the free
    // threads: the renderer's bands, which the encoder splits alike when asked for as many.
    // The frame of every stripe and the whole of the stripes clear of the screen need only
    // the geometry: they go while the source decodes. The screen of a stripe follows once
    // its source rows are decoded: what is left when the decoding ends is the last stripe
    // of the screen. Known opaque from the style alone, the canvas is written as RGB.
    const std::vector<int> ends = mockupBandEnds(canvas.height());
    const int stripeCount = int(ends.size());
    const bool opaque = style.backdrop != Backdrop::none && !style.roundedBackdrop;
    PngStripeEncoder encoder(canvas, opaque, stripeCount, true);
    // A stripe encoded before all its rows were drawn would spoil the file.
    if (encoder.stripeCount() != stripeCount) throw CaptureError::cannotCreateImage();
    for (int stripe = 0; stripe < stripeCount; ++stripe)
        if (encoder.endRow(stripe) != ends[size_t(stripe)]) throw CaptureError::cannotCreateImage();
    const auto rowsOf = [&](int stripe) {
        const int first = stripe == 0 ? 0 : ends[size_t(stripe - 1)];
        return QRect(0, first, canvas.width(), ends[size_t(stripe)] - first);
    };
    const auto showsScreen = [&](int stripe) { return renderer.showsScreen(rowsOf(stripe)); };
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
            if (!renderer.drawFrame(canvas, rowsOf(stripe))) drawn.store(false);
            phase.store(2);
            phase.notify_all();
            return;
        }
        for (int now; (now = phase.load()) != 2;)
            phase.wait(now);
    };
    SharedWork work(helpers); // after all it refers to: it finishes before they go
    for (int stripe = 0; stripe < stripeCount; ++stripe) {
        if (showsScreen(stripe)) work.add([&, stripe] { drawFrameOf(stripe); });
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
        for (; stripesHandedOut < stripeCount && ends[size_t(stripesHandedOut)] <= finalRow;
             ++stripesHandedOut) {
            const int stripe = stripesHandedOut;
            if (!showsScreen(stripe)) continue;
            // Its own reference to the source: the decoder's may be gone by the time it runs.
            work.add([&, stripe, source] {
                drawFrameOf(stripe);
                if (!renderer.drawScreen(canvas, source, rowsOf(stripe))) drawn.store(false);
                encoder.encode(stripe);
            });
        }
    };
    const int sourceTop = renderer.sourceTop();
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
