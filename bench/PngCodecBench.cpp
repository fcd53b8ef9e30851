// Our PNG codec beside two others on the same made-up screenshots, all in one run: our
// encoder (spread over the image workers, and on the calling thread alone) beside
// libspng's encoder (at its defaults, and at the fastest level with the one filter ours
// uses) and Qt's PNG writer at its defaults; our decoder (the image
// file reader) beside libspng's decoder and Qt's image reader, all three reading the same
// file from disk. Each iteration is one round of every contender, so a load that comes
// and goes touches them alike; the counters are the medians of the rounds, and the
// ratios are taken within each round: below 1 means ours is faster.
#include "platform/ImageFile.h"
#include "platform/PngEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <spng.h>

#include "BenchSupport.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using namespace benchsupport;

// The pictures by the benchmark's argument: a phone screenshot at the mockup's size and
// a desktop's full screen.
enum Picture { phone = 0, desktop = 1 };

QImage picture(int which) {
    if (!QGuiApplication::instance()) {
        // Text needs a GUI application; the benchmark's own main does not make one.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "PngCodecBench";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    static std::map<int, QImage> made;
    if (!made.count(which))
        made[which] = which == phone ? interfaceScreenshot(1) : screenshotLikeSource(2560, 1440);
    return made[which];
}

const char* pictureName(int which) {
    return which == phone ? "phone 1179x2556" : "desktop 2560x1440";
}

// A pool whose one thread is held, so that our encoder does all its stripes on the
// calling thread, writing the same bytes as when spread.
class BusyPool {
  public:
    BusyPool() {
        pool_.setMaxThreadCount(1);
        pool_.start([this] { release_.acquire(); });
    }
    ~BusyPool() {
        release_.release();
        pool_.waitForDone();
    }
    QThreadPool& pool() { return pool_; }

  private:
    QThreadPool pool_;
    QSemaphore release_;
};

// Rows of RGB bytes without padding: libspng's own input.
struct RgbRows {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;
};

RgbRows rgbRows(const QImage& image) {
    const QImage rgb888 = image.convertToFormat(QImage::Format_RGB888);
    RgbRows rows{rgb888.width(), rgb888.height(), {}};
    const size_t rowBytes = size_t(rows.width) * 3;
    rows.bytes.resize(rowBytes * size_t(rows.height));
    for (int y = 0; y < rows.height; ++y)
        std::memcpy(rows.bytes.data() + rowBytes * size_t(y), rgb888.constScanLine(y), rowBytes);
    return rows;
}

// At libspng's defaults or, `fast`, at the fastest deflate level with the Up filter
// alone, as ours writes.
QByteArray spngEncode(const RgbRows& rgb, bool fast) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    if (fast) {
        spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 1);
        spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    }
    spng_ihdr header{};
    header.width = uint32_t(rgb.width);
    header.height = uint32_t(rgb.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(context, &header);
    QByteArray file;
    if (spng_encode_image(context, rgb.bytes.data(), rgb.bytes.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) ==
        0) {
        size_t length = 0;
        int error = 0;
        if (void* bytes = spng_get_png_buffer(context, &length, &error)) {
            file = QByteArray(static_cast<const char*>(bytes), qsizetype(length));
            std::free(bytes);
        }
    }
    spng_ctx_free(context);
    return file;
}

QByteArray qtEncode(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return buffer.data();
}

// The file read whole, then decoded to 8-bit RGBA, as our reader gives 4 bytes a pixel.
std::vector<unsigned char> spngDecode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, bytes.constData(), size_t(bytes.size()));
    std::vector<unsigned char> pixels;
    size_t length = 0;
    if (spng_decoded_image_size(context, SPNG_FMT_RGBA8, &length) == 0) {
        pixels.resize(length);
        if (spng_decode_image(context, pixels.data(), length, SPNG_FMT_RGBA8, 0) != 0) pixels.clear();
    }
    spng_ctx_free(context);
    return pixels;
}

void BM_EncodeBesideLibspngAndQt(benchmark::State& state) {
    const QImage image = picture(int(state.range(0)));
    const RgbRows rgb = rgbRows(image); // made once, outside the timing
    BusyPool busy;
    std::vector<double> spread, alone, spng, spngFast, qt;
    std::vector<double> spreadRatio, aloneRatio, spreadFastRatio, aloneFastRatio, qtRatio;
    qint64 ourBytes = 0, spngBytes = 0, spngFastBytes = 0, qtBytes = 0;
    for (auto _ : state) {
        spread.push_back(secondsOf([&] { ourBytes = encodePng(image).size(); }));
        alone.push_back(secondsOf([&] { ourBytes = encodePng(image, busy.pool()).size(); }));
        spng.push_back(secondsOf([&] { spngBytes = spngEncode(rgb, false).size(); }));
        spngFast.push_back(secondsOf([&] { spngFastBytes = spngEncode(rgb, true).size(); }));
        qt.push_back(secondsOf([&] { qtBytes = qtEncode(image).size(); }));
        state.SetIterationTime(spread.back());
        spreadRatio.push_back(spread.back() / spng.back());
        aloneRatio.push_back(alone.back() / spng.back());
        spreadFastRatio.push_back(spread.back() / spngFast.back());
        aloneFastRatio.push_back(alone.back() / spngFast.back());
        qtRatio.push_back(qt.back() / spng.back());
    }
    if (ourBytes == 0 || spngBytes == 0 || spngFastBytes == 0 || qtBytes == 0)
        state.SkipWithError("an encoder wrote nothing");
    state.SetLabel(pictureName(int(state.range(0))));
    state.counters["ours_ms"] = medianOf(spread) * 1000;
    state.counters["ours_1thread_ms"] = medianOf(alone) * 1000;
    state.counters["libspng_ms"] = medianOf(spng) * 1000;
    state.counters["libspng_fast_ms"] = medianOf(spngFast) * 1000;
    state.counters["qt_ms"] = medianOf(qt) * 1000;
    state.counters["ours_vs_libspng"] = medianOf(spreadRatio);
    state.counters["ours_1thread_vs_libspng"] = medianOf(aloneRatio);
    state.counters["ours_vs_libspng_fast"] = medianOf(spreadFastRatio);
    state.counters["ours_1thread_vs_libspng_fast"] = medianOf(aloneFastRatio);
    state.counters["qt_vs_libspng"] = medianOf(qtRatio);
    state.counters["ours_kB"] = double(ourBytes) / 1000;
    state.counters["libspng_kB"] = double(spngBytes) / 1000;
    state.counters["libspng_fast_kB"] = double(spngFastBytes) / 1000;
    state.counters["qt_kB"] = double(qtBytes) / 1000;
}
BENCHMARK(BM_EncodeBesideLibspngAndQt)
    ->Arg(phone)
    ->Arg(desktop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(25); // a round takes most of a second, nearly all of it the others' time

// Decodes the file our encoder wrote (as the capture helper's grabs are) and, second
// argument 1, the file Qt's writer wrote (as another program's might be).
void BM_DecodeBesideLibspngAndQt(benchmark::State& state) {
    const QImage image = picture(int(state.range(0)));
    const bool qtWritten = state.range(1) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(qtWritten ? qtEncode(image) : encodePng(image));
    }
    std::vector<double> ours, spng, qt, oursRatio, qtRatio;
    bool decoded = true;
    for (auto _ : state) {
        ours.push_back(secondsOf([&] { decoded = readImageFile(path).has_value() && decoded; }));
        spng.push_back(secondsOf([&] { decoded = !spngDecode(path).empty() && decoded; }));
        qt.push_back(secondsOf([&] { decoded = !QImageReader(path).read().isNull() && decoded; }));
        state.SetIterationTime(ours.back());
        oursRatio.push_back(ours.back() / spng.back());
        qtRatio.push_back(qt.back() / spng.back());
    }
    if (!decoded) state.SkipWithError("a decoder failed");
    state.SetLabel(QStringLiteral("%1, written by %2")
                       .arg(QLatin1String(pictureName(int(state.range(0)))),
                            qtWritten ? QStringLiteral("Qt") : QStringLiteral("us"))
                       .toStdString());
    state.counters["ours_ms"] = medianOf(ours) * 1000;
    state.counters["libspng_ms"] = medianOf(spng) * 1000;
    state.counters["qt_ms"] = medianOf(qt) * 1000;
    state.counters["ours_vs_libspng"] = medianOf(oursRatio);
    state.counters["qt_vs_libspng"] = medianOf(qtRatio);
}
BENCHMARK(BM_DecodeBesideLibspngAndQt)
    ->Args({phone, 0})
    ->Args({phone, 1})
    ->Args({desktop, 0})
    ->Args({desktop, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(60);

} // namespace
