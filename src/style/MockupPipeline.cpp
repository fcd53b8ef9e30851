#include "style/MockupPipeline.h"

#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "platform/PngEncoder.h"
#include "style/CaptureError.h"
#include "style/MockupGeometry.h"
#include "style/MockupRenderer.h"

#include <QCoreApplication>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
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

// A canvas drawn and encoded in stripes of rows, each on its own, on the calling thread
// and the free threads of a pool: the renderer's bands, which the encoder is handed as
// its stripes. The frame of every stripe and the whole of the stripes clear of
// the screen need only the geometry: they go at once, while the source decodes. The
// screen of a stripe follows once its source rows are decoded: what is left when the
// decoding ends is the last stripe of the screen.
class StripedMockup {
  public:
    // `renderer` and `canvas` must outlive it.
    StripedMockup(const MockupRenderer& renderer, const QImage& canvas, bool opaque, QThreadPool& helpers)
        : renderer_(renderer)
        , canvas_(canvas)
        , ends_(mockupBandEnds(canvas.height()))
        , encoder_(canvas, opaque, ends_, true)
        , framePhase_(ends_.size())
        , work_(helpers) {
        for (int stripe = 0; stripe < stripeCount(); ++stripe) {
            if (showsScreen(stripe)) work_.add([this, stripe] { drawFrameOf(stripe); });
        }
        for (int stripe = 0; stripe < stripeCount(); ++stripe) {
            if (!showsScreen(stripe))
                work_.add([this, stripe] {
                    drawFrameOf(stripe);
                    encoder_.encode(stripe);
                });
        }
    }

    // The source's rows are final down to canvas row `finalRow`: the stripes of the screen
    // above it go. Called on the thread that made this.
    void sourceFinalTo(const QImage& source, int finalRow) {
        for (; handedOut_ < stripeCount() && ends_[size_t(handedOut_)] <= finalRow; ++handedOut_) {
            const int stripe = handedOut_;
            if (!showsScreen(stripe)) continue;
            // Its own reference to the source: the decoder's may be gone by the time it runs.
            work_.add([this, stripe, source] {
                drawFrameOf(stripe);
                if (!renderer_.drawScreen(canvas_, source, rowsOf(stripe))) drawn_.store(false);
                encoder_.encode(stripe);
            });
        }
    }

    // Waits for every stripe handed out; false when one could not be drawn.
    bool finish() {
        work_.finish();
        return drawn_.load();
    }

    // The file once finished; empty when a stripe failed, or was not opaque after all.
    QByteArray png() const { return encoder_.png(); }

  private:
    enum FramePhase { NOT_STARTED, BEING_DRAWN, DRAWN };

    int stripeCount() const { return int(ends_.size()); }
    QRect rowsOf(int stripe) const {
        const int first = stripe == 0 ? 0 : ends_[size_t(stripe - 1)];
        return QRect(0, first, canvas_.width(), ends_[size_t(stripe)] - first);
    }
    bool showsScreen(int stripe) const { return renderer_.showsScreen(rowsOf(stripe)); }

    // A stripe's frame is drawn once, by the first thread to come for it; another waits
    // for that one.
    void drawFrameOf(int stripe) {
        std::atomic<int>& phase = framePhase_[size_t(stripe)];
        int expected = NOT_STARTED;
        if (phase.compare_exchange_strong(expected, BEING_DRAWN)) {
            if (!renderer_.drawFrame(canvas_, rowsOf(stripe))) drawn_.store(false);
            phase.store(DRAWN);
            phase.notify_all();
            return;
        }
        for (int now; (now = phase.load()) != DRAWN;)
            phase.wait(now);
    }

    const MockupRenderer& renderer_;
    const QImage& canvas_;
    const std::vector<int> ends_;
    PngStripeEncoder encoder_;
    std::vector<std::atomic<int>> framePhase_;
    std::atomic<bool> drawn_{true};
    int handedOut_ = 0;
    SharedWork work_; // last: it finishes before what its items refer to goes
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
    const QImage canvas = renderer.blankCanvas();
    if (canvas.isNull()) throw CaptureError::cannotCreateImage();

    // Known opaque from the style alone, the canvas is written as RGB.
    const bool opaque = style.backdrop != Backdrop::none && !style.roundedBackdrop;
    StripedMockup stripes(renderer, canvas, opaque, helpers);
    const int sourceTop = renderer.sourceTop();
    std::optional<QImage> source = reader->read([&](const QImage& decoding, int rows) {
        stripes.sourceFinalTo(decoding, rows == decoding.height() ? canvas.height() : sourceTop + rows);
    });
    if (!source) throw CaptureError::unreadableImage();
    stripes.sourceFinalTo(*source, canvas.height());
    source.reset();
    if (!stripes.finish()) throw CaptureError::cannotCreateImage();
    lease.giveBack(sourceBytes); // the source's memory went with the last stripe drawn
    QByteArray png = stripes.png();
    // A canvas that was not opaque after all is written with its alpha.
    if (png.isEmpty()) png = encodePng(canvas, helpers);
    if (png.isEmpty()) throw CaptureError::cannotCreateImage();
    if (!writeFileAtomically(at, png)) throw CaptureError::cannotSaveImage();
    return canvas;
}
