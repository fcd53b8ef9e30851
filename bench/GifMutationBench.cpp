// The GIF export over thousands of damaged copies of movies the app's own writer made:
// bytes flipped, spans zeroed or copied, the end cut off, stated durations and sample
// times overwritten. Every export must end within 30 s with its completion called once;
// the run reports how many copies, the longest export, and every one that failed so,
// beside the export of the same movies undamaged.
//
// CASELUME_GIF_MUTATIONS sets the number of copies (5000 by default). A copy whose export
// has not ended after 30 s is told to stop and counted, and the exports after it get a
// pool of their own: one that never ends keeps its thread, and the threads it borrowed,
// busy for good. After three such the run ends early.
#include "motion/GifExport.h"

#include "../tests/motion/MovieMutations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace moviemutations;

constexpr qint64 DEADLINE_MS = 30000;

struct Session {
    QTemporaryDir folder;
    std::vector<QByteArray> movies; // as the writer left them
    // Three threads, as a build on a shared machine may use; replaced (and the old one
    // left to its stuck threads) after an export that did not end.
    QThreadPool* pool = nullptr;
};
Session* session = nullptr;

// One export of the movie at `movie`, waited for at most the deadline while the event
// loop turns; the completions counted keep coming after it, so a late or second one
// shows.
struct Run {
    std::shared_ptr<int> completions = std::make_shared<int>(0);
    std::shared_ptr<bool> written = std::make_shared<bool>(false);
    GifExportStop stop = std::make_shared<std::atomic<bool>>(false);
    qint64 elapsedMs = 0;
    bool ended = false;
};
Run exportOnce(const QString& movie, const QString& gif) {
    Run run;
    QElapsedTimer clock;
    clock.start();
    exportGIF(
        movie, gif, 10, 60,
        [completions = run.completions, written = run.written](bool ok) {
            ++*completions;
            *written = ok;
        },
        session->pool, run.stop);
    while (*run.completions == 0 && clock.elapsed() < DEADLINE_MS) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    run.elapsedMs = clock.elapsed();
    run.ended = *run.completions > 0;
    if (!run.ended) {
        run.stop->store(true);
        session->pool = new QThreadPool;
        session->pool->setMaxThreadCount(3);
    }
    return run;
}

// Reference: the same export of each undamaged movie.
void BM_GifExportOfWholeMovies(benchmark::State& state) {
    const QString gif = session->folder.filePath(QStringLiteral("whole.gif"));
    qint64 longest = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < session->movies.size(); ++i) {
            const QString movie = session->folder.filePath(QStringLiteral("whole%1.mp4").arg(i));
            writeAll(movie, session->movies[i]);
            const Run run = exportOnce(movie, gif);
            longest = std::max(longest, run.elapsedMs);
            if (!run.ended || !*run.written) state.SkipWithError("an undamaged movie did not export");
        }
    }
    state.counters["longest_s"] = double(longest) / 1000;
}
BENCHMARK(BM_GifExportOfWholeMovies)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GifExportOfDamagedMovies(benchmark::State& state) {
    const int copies = qEnvironmentVariableIsSet("CASELUME_GIF_MUTATIONS")
                           ? qEnvironmentVariableIntValue("CASELUME_GIF_MUTATIONS")
                           : 5000;
    const QString movie = session->folder.filePath(QStringLiteral("damaged.mp4"));
    const QString gif = session->folder.filePath(QStringLiteral("damaged.gif"));
    std::vector<Run> runs;
    std::vector<QString> failures;
    qint64 longest = 0, total = 0;
    QString longestCopy;
    int written = 0, hangs = 0;
    for (auto _ : state) {
        for (int i = 0; i < copies && hangs < 3; ++i) {
            QString what;
            const size_t source = size_t(i) % session->movies.size();
            writeAll(movie, mutate(session->movies[source], quint64(i) + 1, &what));
            const Run run = exportOnce(movie, gif);
            if (run.elapsedMs > longest) {
                longest = run.elapsedMs;
                longestCopy = QStringLiteral("copy %1 of movie %2 (%3)").arg(i + 1).arg(source).arg(what);
            }
            total += run.elapsedMs;
            if (!run.ended) {
                ++hangs;
                failures.push_back(QStringLiteral("copy %1 of movie %2 (%3): no completion within 30 s")
                                       .arg(i + 1)
                                       .arg(source)
                                       .arg(what));
            }
            written += *run.written ? 1 : 0;
            runs.push_back(run);
        }
    }
    // Late or second completions.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    int twice = 0;
    for (const Run& run : runs)
        if (*run.completions > 1) ++twice;
    for (const QString& failure : failures)
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    std::fprintf(stderr, "longest: %s, %.3f s\n", qPrintable(longestCopy), double(longest) / 1000);
    state.counters["copies"] = double(runs.size());
    state.counters["gifs_written"] = written;
    state.counters["no_completion_30s"] = hangs;
    state.counters["completed_twice"] = twice;
    state.counters["longest_s"] = double(longest) / 1000;
    state.counters["mean_ms"] = runs.empty() ? 0 : double(total) / double(runs.size());
}
BENCHMARK(BM_GifExportOfDamagedMovies)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);
    Session s;
    s.pool = new QThreadPool;
    s.pool->setMaxThreadCount(3);
    // Movies of a few lengths as the recorder makes them: 0.5 s, 5.5 s and 9 s at 30
    // frames a second, and 6 s at 20.
    const std::pair<int, int> movies[] = {{15, 30}, {165, 30}, {270, 30}, {120, 20}};
    for (const auto& [frames, fps] : movies) {
        const QString path = s.folder.filePath(QStringLiteral("source.mp4"));
        if (!writeNumberedMovie(path, frames, fps)) {
            std::fprintf(stderr, "the movie writer failed\n");
            return 1;
        }
        s.movies.push_back(readAll(path));
    }
    session = &s;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session = nullptr;
    // An export that never ended still holds a thread of the pool: do not wait for it.
    std::fflush(nullptr);
    std::_Exit(0);
}
