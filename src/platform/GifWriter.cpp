#include "platform/GifWriter.h"

#include "platform/BorrowedThreads.h"

#include <QFile>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

constexpr int PALETTE_COLOURS = 255;
constexpr uint8_t TRANSPARENT_INDEX = 255;

struct Rgb {
    int red, green, blue;
};

// The nearest palette entry of every 24-bit colour met, found once and shared by the
// threads (each entry is written whole, the same value by whoever gets there).
class NearestColour {
  public:
    // The table's memory comes zeroed from the kernel page by page as it is first
    // touched; most of it never is.
    explicit NearestColour(const std::vector<Rgb>& palette)
        : palette_(palette)
        , cache_(static_cast<uint16_t*>(std::calloc(size_t(1) << 24, sizeof(uint16_t)))) {}

    bool isValid() const { return cache_ != nullptr; }

    uint8_t operator()(int red, int green, int blue) const {
        const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
        std::atomic_ref<uint16_t> entry(cache_.get()[key]);
        const uint16_t known = entry.load(std::memory_order_relaxed);
        if (known) return uint8_t(known - 1);
        int best = 0;
        int bestDistance = INT32_MAX;
        for (int i = 0; i < int(palette_.size()); ++i) {
            const int dr = palette_[i].red - red, dg = palette_[i].green - green, db = palette_[i].blue - blue;
            const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        entry.store(uint16_t(best + 1), std::memory_order_relaxed);
        return uint8_t(best);
    }

  private:
    struct FreeDeleter {
        void operator()(uint16_t* memory) const { std::free(memory); }
    };
    const std::vector<Rgb>& palette_;
    std::unique_ptr<uint16_t[], FreeDeleter> cache_;
};

// One palette index per pixel, row after row.
using Indices = std::unique_ptr<uint8_t[]>;

// Floyd–Steinberg error diffusion of one frame onto the palette.
Indices remap(const QImage& frame, const std::vector<Rgb>& palette, const NearestColour& nearest) {
    const int width = frame.width(), height = frame.height();
    Indices indices(new uint8_t[size_t(width) * height]); // every entry is written below
    // Errors of this row and the next, per channel, with one pixel of room each side.
    std::vector<int> errors(size_t(2) * (width + 2) * 3, 0);
    int* current = errors.data();
    int* next = errors.data() + (width + 2) * 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame.constScanLine(y);
        uint8_t* out = indices.get() + size_t(y) * width;
        std::fill(next, next + (width + 2) * 3, 0);
        for (int x = 0; x < width; ++x) {
            int* error = current + (x + 1) * 3;
            const int red = std::clamp(row[4 * x] + error[0] / 16, 0, 255);
            const int green = std::clamp(row[4 * x + 1] + error[1] / 16, 0, 255);
            const int blue = std::clamp(row[4 * x + 2] + error[2] / 16, 0, 255);
            const uint8_t index = nearest(red, green, blue);
            out[x] = index;
            // Five eighths of the error is carried on: flat areas stay calm and pack well,
            // gradients still dither.
            const int diff[3] = {(red - palette[index].red) * 5 / 8, (green - palette[index].green) * 5 / 8,
                                 (blue - palette[index].blue) * 5 / 8};
            for (int c = 0; c < 3; ++c) {
                if (!diff[c]) continue;
                error[3 + c] += diff[c] * 7;
                next[x * 3 + c] += diff[c] * 3;
                next[(x + 1) * 3 + c] += diff[c] * 5;
                next[(x + 2) * 3 + c] += diff[c];
            }
        }
        std::swap(current, next);
    }
    return indices;
}

// Remaps frames on helper threads, roughly in order, while the caller writes the ones
// ready: frame i is handed out once it and the one before are done. The caller remaps the
// next frame itself while the one it waits for is not done, so it finishes alone when no
// thread of the pool was free.
class ParallelRemap {
  public:
    ParallelRemap(const std::vector<QImage>& frames, const std::vector<Rgb>& palette,
                  const NearestColour& nearest, QThreadPool* pool)
        : frames_(frames)
        , palette_(palette)
        , nearest_(nearest)
        , indexed_(frames.size())
        , done_(frames.size(), false) {
        const int helpers = pool ? std::min(pool->maxThreadCount(), int(frames.size())) : 0;
        for (int t = 0; t < helpers; ++t)
            if (!helpers_.tryStart(pool, [this] {
                    for (size_t i = nextItem_++; i < frames_.size() && !stopping_; i = nextItem_++)
                        remapItem(i);
                }))
                break;
    }

    ~ParallelRemap() {
        stopping_ = true;
        helpers_.wait();
    }

    // Waits for frame i; the frames before i - 1 are let go of.
    const uint8_t* frame(size_t i) {
        std::unique_lock lock(mutex_);
        while (!done_[i]) {
            lock.unlock();
            const size_t item = nextItem_++;
            if (item < frames_.size()) {
                remapItem(item);
                lock.lock();
                continue;
            }
            lock.lock();
            changed_.wait(lock, [&] { return bool(done_[i]); });
        }
        if (i >= 2) indexed_[i - 2].reset();
        return indexed_[i].get();
    }

  private:
    void remapItem(size_t i) {
        Indices indices = remap(frames_[i], palette_, nearest_);
        std::lock_guard lock(mutex_);
        indexed_[i] = std::move(indices);
        done_[i] = true;
        changed_.notify_all();
    }

    const std::vector<QImage>& frames_;
    const std::vector<Rgb>& palette_;
    const NearestColour& nearest_;
    std::vector<Indices> indexed_;
    std::vector<bool> done_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<size_t> nextItem_{0};
    std::atomic<bool> stopping_{false};
    BorrowedThreads helpers_;
};

struct LiqDeleter {
    void operator()(liq_attr* attributes) const { liq_attr_destroy(attributes); }
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

} // namespace

bool writeAnimatedGif(const QString& path, const std::vector<QImage>& frames, int delayCentiseconds,
                      QString* error, QThreadPool* pool) {
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (frames.empty()) return fail(QStringLiteral("There is no frame to write."));
    const QSize size = frames.front().size();
    for (const QImage& frame : frames)
        if (frame.size() != size || frame.format() != QImage::Format_RGBA8888)
            return fail(QStringLiteral("The frames differ in size or format."));
    if (size.width() > 65535 || size.height() > 65535)
        return fail(QStringLiteral("The frames are too large."));

    // One palette for all frames.
    std::unique_ptr<liq_attr, LiqDeleter> attributes(liq_attr_create());
    if (!attributes) return fail(QStringLiteral("Out of memory for the palette."));
    liq_set_max_colors(attributes.get(), PALETTE_COLOURS);
    liq_set_speed(attributes.get(), 10);
    std::unique_ptr<liq_histogram, LiqDeleter> histogram(liq_histogram_create(attributes.get()));
    // Every second row of every frame is sample enough for the palette and takes half the
    // time; the whole of a frame only one row high.
    const int sampledRows = std::max(1, size.height() / 2);
    std::vector<void*> rows(size_t(sampledRows), nullptr);
    for (const QImage& frame : frames) {
        for (int y = 0; y < sampledRows; ++y)
            rows[size_t(y)] = const_cast<uchar*>(frame.constScanLine(std::min(2 * y, size.height() - 1)));
        liq_image* image = liq_image_create_rgba_rows(attributes.get(), rows.data(), size.width(), sampledRows, 0);
        if (!image) return fail(QStringLiteral("Out of memory for the palette."));
        const liq_error added = liq_histogram_add_image(histogram.get(), attributes.get(), image);
        liq_image_destroy(image);
        if (added != LIQ_OK) return fail(QStringLiteral("The palette could not be made."));
    }
    liq_result* quantized = nullptr;
    if (liq_histogram_quantize(histogram.get(), attributes.get(), &quantized) != LIQ_OK)
        return fail(QStringLiteral("The palette could not be made."));
    const liq_palette* liqPalette = liq_get_palette(quantized);
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < liqPalette->count; ++i)
        palette.push_back({liqPalette->entries[i].r, liqPalette->entries[i].g, liqPalette->entries[i].b});
    liq_result_destroy(quantized);

    const NearestColour nearest(palette);
    if (!nearest.isValid()) return fail(QStringLiteral("Out of memory for the palette."));
    ParallelRemap remapped(frames, palette, nearest, pool);

    std::array<GifColorType, 256> colours{};
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {GifByteType(palette[i].red), GifByteType(palette[i].green), GifByteType(palette[i].blue)};
    std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> colourMap(GifMakeMapObject(256, colours.data()),
                                                                           GifFreeMapObject);
    int gifError = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpenFileName(QFile::encodeName(path).constData(), false, &gifError));
    if (!gif || !colourMap) return fail(QStringLiteral("The GIF file cannot be created."));
    EGifSetGifVersion(gif.get(), true);
    const QString writeFailed = QStringLiteral("The GIF file cannot be written.");
    if (EGifPutScreenDesc(gif.get(), size.width(), size.height(), 8, 0, colourMap.get()) == GIF_ERROR)
        return fail(writeFailed);
    static const GifByteType NETSCAPE[] = "NETSCAPE2.0";
    static const GifByteType LOOP_FOREVER[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), 11, NETSCAPE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), 3, LOOP_FOREVER) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
        return fail(writeFailed);

    std::vector<GifPixelType> line(size_t(size.width()));
    const uint8_t* previous = nullptr;
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* pixels = remapped.frame(i);
        // The rectangle of pixels that differ from the frame before (all of the first).
        int left = 0, top = 0, right = size.width() - 1, bottom = size.height() - 1;
        if (previous) {
            left = size.width(), top = size.height(), right = -1, bottom = -1;
            for (int y = 0; y < size.height(); ++y) {
                const size_t offset = size_t(y) * size.width();
                for (int x = 0; x < size.width(); ++x)
                    if (pixels[offset + x] != previous[offset + x]) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            }
            // An unchanged frame still holds its time: one transparent pixel.
            if (right < 0) left = right = top = bottom = 0;
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delayCentiseconds;
        control.TransparentColor = previous ? TRANSPARENT_INDEX : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
            EGifPutImageDesc(gif.get(), left, top, right - left + 1, bottom - top + 1, false, nullptr) == GIF_ERROR)
            return fail(writeFailed);
        for (int y = top; y <= bottom; ++y) {
            const size_t offset = size_t(y) * size.width();
            for (int x = left; x <= right; ++x) {
                const uint8_t index = pixels[offset + x];
                line[size_t(x - left)] = previous && previous[offset + x] == index ? TRANSPARENT_INDEX : index;
            }
            if (EGifPutLine(gif.get(), line.data(), right - left + 1) == GIF_ERROR) return fail(writeFailed);
        }
        previous = pixels;
    }
    GifFileType* file = gif.release();
    if (EGifCloseFile(file, &gifError) == GIF_ERROR) return fail(writeFailed);
    return true;
}
