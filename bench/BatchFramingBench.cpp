// Frames 50 screenshot-sized files with the parallel engine and, in the same run, one
// after another as the reference; the parallel cases report their speed-up over it, the
// CPU time a file, and the memory the run takes and gives back.
#include "capture/ImportScreenshots.h"
#include "platform/Memory.h"
#include "style/MockupPipeline.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <sys/resource.h>

namespace {

using namespace benchsupport;

// The heap set up as the app sets it up at start-up, before any thread starts.
[[maybe_unused]] const bool heapAsInTheApp = (returnFreedMemoryPromptly(), true);

constexpr int FILE_COUNT = 50;

class Screenshots {
  public:
    static Screenshots& shared() {
        static Screenshots instance;
        return instance;
    }
    QStringList inputs;
    QTemporaryDir folder;

  private:
    Screenshots() {
        for (int i = 0; i < FILE_COUNT; ++i) {
            const QString path =
                folder.filePath(QStringLiteral("Screenshot %1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
            interfaceScreenshot(i).save(path, "png");
            inputs.append(path);
        }
    }
};

double oneAfterAnotherSeconds = 0;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts the peak resident figure (VmHWM) again from the present one.
void resetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5");
}

constexpr double MB = 1024.0 * 1024.0;

void BM_FrameOneAfterAnother(benchmark::State& state) {
    const Screenshots& screenshots = Screenshots::shared();
    const StyleConfig style = benchStyle();
    int framed = 0;
    double cpu = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        QSet<QString> claimed;
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (const QString& input : screenshots.inputs)
            framed += frameScreenshot(input, claimFramedOutputPath(out.path(), input, claimed), style).framed;
        oneAfterAnotherSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = processCpuSeconds() - cpuStart;
    }
    state.counters["framed"] = double(framed) / double(state.iterations());
    state.counters["cpu_ms_per_file"] = cpu * 1000 / FILE_COUNT;
}

// A batch of FILE_COUNT files on a pool of one thread a core, as the app runs it. With
// `onePool`, each file's own helpers (frame beside decode, encoder stripes) come from the
// batch's pool too instead of the image workers. Reports the CPU time a file, how close
// the wall time comes to the CPU time spread over the cores (1 is perfect), and the
// resident memory: before, at the peak of the run, and settled once the heap's freed
// pages are handed back.
void frameInParallel(benchmark::State& state, bool onePool) {
    const Screenshots& screenshots = Screenshots::shared();
    const StyleConfig style = benchStyle();
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    FramingOptions options;
    if (onePool)
        options.render = [&pool](const QString& from, const QString& at, const StyleConfig& style) {
            createPhoneMockup(from, at, style, pool);
        };
    double seconds = 0, cpu = 0;
    int framed = 0;
    ResidentMemory before, after;
    qint64 settled = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        releaseFreedMemory();
        resetPeakMemory();
        before = residentMemory();
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        framed += frameScreenshots(screenshots.inputs, out.path(), style, pool, options).importedCount;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = processCpuSeconds() - cpuStart;
        after = residentMemory();
        releaseFreedMemory();
        settled = residentMemory().current;
    }
    const int cores = QThread::idealThreadCount();
    state.counters["framed"] = double(framed) / double(state.iterations());
    state.counters["threads"] = pool.maxThreadCount();
    state.counters["cpu_ms_per_file"] = cpu * 1000 / FILE_COUNT;
    state.counters["wall_vs_cpu_per_core"] = seconds / (cpu / cores);
    state.counters["start_MB"] = double(before.current) / MB;
    state.counters["peak_MB"] = double(after.peak) / MB;
    state.counters["end_MB"] = double(after.current) / MB;
    state.counters["settled_MB"] = double(settled) / MB;
    if (oneAfterAnotherSeconds > 0)
        state.counters["speedup_vs_one_by_one"] = oneAfterAnotherSeconds / seconds;
}

void BM_FrameInParallel(benchmark::State& state) {
    frameInParallel(state, false);
}

void BM_FrameInParallel_OnePool(benchmark::State& state) {
    frameInParallel(state, true);
}

} // namespace

BENCHMARK(BM_FrameOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FrameInParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FrameInParallel_OnePool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
