// The mockup pipeline's whole call (decode, draw, encode, write) beside the reference, Qt's
// PNG writer at its default settings saving the same canvas, the two alternating in one
// run; then the call's stages alone.
#include "platform/ImageFile.h"
#include "platform/PngEncoder.h"
#include "style/MockupPipeline.h"
#include "style/MockupRenderer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using namespace benchsupport;

struct Fixture {
    QTemporaryDir dir;
    QString source;
    QImage canvas; // the default style's canvas for the source, for the reference save

    Fixture() {
        if (!QGuiApplication::instance()) {
            // Fonts need a GUI application; the benchmark's own main does not make one.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "MockupRendererBench";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        source = dir.filePath(QStringLiteral("screenshot.png"));
        screenshotLikeSource(1179, 2556).save(source, "PNG");
        canvas = renderPhoneMockup(*readImageFile(source), StyleConfig());
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Each iteration is one pair: the pipeline's whole call, then the reference, Qt's PNG
// writer at its defaults saving the same canvas. The ratio is taken within each pair, so a
// load that comes and goes during the run touches both sides of it alike, and the median
// of the pairs is reported. The iteration time is the whole call alone.
void BM_CreatePhoneMockupBesideQtSave(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("mockup.png"));
    const QString reference = f.dir.filePath(QStringLiteral("reference.png"));
    std::vector<double> ratios, calls, saves;
    for (auto _ : state) {
        const double call = secondsOf([&] { createPhoneMockup(f.source, out, StyleConfig()); });
        const double save = secondsOf([&] { f.canvas.save(reference, "PNG"); });
        state.SetIterationTime(call);
        ratios.push_back(call / save);
        calls.push_back(call);
        saves.push_back(save);
    }
    const qint64 bytes = QFileInfo(out).size();
    const qint64 referenceBytes = QFileInfo(reference).size();
    state.counters["pairs"] = double(ratios.size());
    state.counters["time_vs_reference"] = medianOf(ratios);
    state.counters["call_ms"] = medianOf(calls) * 1000;
    state.counters["reference_ms"] = medianOf(saves) * 1000;
    state.counters["file_bytes"] = double(bytes);
    state.counters["size_vs_reference"] = double(bytes) / double(referenceBytes);
}
BENCHMARK(BM_CreatePhoneMockupBesideQtSave)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The whole call alone, for a profiler to see only it.
void BM_WholeCall(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("mockup.png"));
    for (auto _ : state)
        createPhoneMockup(f.source, out, StyleConfig());
}
BENCHMARK(BM_WholeCall)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stages of the whole call, to see where its time goes.
void BM_StageDecode(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(readImageFile(f.source));
}
BENCHMARK(BM_StageDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StageDraw(benchmark::State& state) {
    Fixture& f = fixture();
    const QImage source = *readImageFile(f.source);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderPhoneMockup(source, StyleConfig()));
}
BENCHMARK(BM_StageDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StageEncode(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(f.canvas));
}
BENCHMARK(BM_StageEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
