// Text recognition of a phone screenshot (1179 x 2556 pixels of interface text at 3x) and
// of a desktop capture (400 x 870 pixels, 10 px text at 1x): the recogniser as the text index
// runs it (the dense screenshot at its own size, the small capture at twice the size) beside
// the same engine reading both at twice the size, as grab text does, with how many of the
// drawn lines each reads exactly.
//
// Then indexing as a user meets it, beside the `tesseract` command in the same run: the CPU
// to frame and index one text-heavy screenshot against the command reading its source with
// one thread, and, in a fresh process of its own, the memory of two batches of 20 such
// files framed and indexed back to back: at start-up, at the peak and 10 s after.
#include "capture/ImportScreenshots.h"
#include "platform/ImageFile.h"
#include "platform/Memory.h"
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace benchsupport;

namespace {

// The heap set up as the app sets it up at start-up, before any thread starts.
[[maybe_unused]] const bool heapAsInTheApp = (returnFreedMemoryPromptly(), true);

struct Screenshot {
    QImage image;
    QStringList lines;
};

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "TextRecognitionBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// A settings-like screen at 3x: a status bar, a large title, grouped rows of labels and
// values, and small captions, in "DejaVu Sans" on a light background.
const Screenshot& screenshot() {
    static const Screenshot shot = [] {
        application();
        Screenshot s;
        s.image = QImage(1179, 2556, QImage::Format_ARGB32_Premultiplied);
        s.image.fill(QColor(242, 242, 247));
        QPainter painter(&s.image);
        auto text = [&](const QString& line, int x, int baseline, int pixelSize, QColor colour,
                        bool bold = false) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(pixelSize);
            font.setBold(bold);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(x, baseline, line);
            s.lines.append(line);
        };
        const QColor ink(20, 20, 24), grey(120, 120, 128);
        text(QStringLiteral("9:41"), 90, 110, 48, ink, true);
        text(QStringLiteral("Settings"), 60, 330, 100, ink, true);
        const QStringList labels = {"Wi-Fi",         "Bluetooth", "Mobile Data", "Personal Hotspot",
                                    "Notifications", "Sounds",    "Focus",       "Screen Time",
                                    "General",       "Display",   "Wallpaper",   "Battery"};
        const QStringList values = {"Office 5G", "On", "", "Off", "", "", "", "", "", "", "", "92%"};
        int y = 470;
        for (int n = 0; n < labels.size(); ++n) {
            if (n % 4 == 0) {
                y += 60;
                text(QStringLiteral("GROUP %1 OPTIONS").arg(n / 4 + 1), 90, y, 36, grey);
                y += 30;
            }
            painter.fillRect(60, y, 1059, 140, Qt::white);
            text(labels[n], 110, y + 88, 51, ink);
            if (!values[n].isEmpty()) {
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(51);
                painter.setFont(font);
                const int width = QFontMetrics(font).horizontalAdvance(values[n]);
                text(values[n], 1060 - width, y + 88, 51, grey);
            }
            y += 142;
        }
        text(QStringLiteral("Invoice 2026-0042 sent to Caselume Ltd"), 90, y + 90, 36, grey);
        text(QStringLiteral("Total due: 1,250.00 EUR by 31 December"), 90, y + 150, 36, grey);
        return s;
    }();
    return shot;
}

// A desktop window's worth of small interface text (10 px captions), as the capture road grabs it
// at scale 1.
const Screenshot& desktopCapture() {
    static const Screenshot shot = [] {
        application();
        Screenshot s;
        s.image = QImage(400, 870, QImage::Format_ARGB32_Premultiplied);
        s.image.fill(Qt::white);
        QPainter painter(&s.image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        const QStringList words = {"Invoice", "Caselume", "Total",   "Account", "Settings", "Window",
                                   "Preview", "Capture",  "History", "Search",  "Export",   "Backdrop"};
        for (int row = 0; row < 40; ++row) {
            const QString line = QStringLiteral("%1 %2 %3 no. %4")
                                     .arg(words[row % words.size()], words[(row * 5 + 3) % words.size()],
                                          words[(row * 7 + 1) % words.size()])
                                     .arg(2026 + row);
            painter.drawText(16, 30 + row * 20, line);
            s.lines.append(line);
        }
        return s;
    }();
    return shot;
}

int linesReadExactly(const QString& text, const QStringList& lines) {
    const QStringList read = text.split(QLatin1Char('\n'));
    int exact = 0;
    for (const QString& line : lines)
        exact += std::any_of(read.begin(), read.end(), [&](const QString& r) { return r.contains(line); });
    return exact;
}

void recognise(benchmark::State& state, const Screenshot& shot, const RecognitionSettings& settings) {
    const TesseractTextRecognizer recognizer;
    std::optional<RecognizedText> result = recognizer.recognizeText(shot.image, settings); // makes the engine
    for (auto _ : state) {
        result = recognizer.recognizeText(shot.image, settings);
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines_drawn"] = shot.lines.size();
    state.counters["lines_read_exactly"] = result ? linesReadExactly(result->joinedText(), shot.lines) : 0;
}

const RecognitionSettings TWICE_THE_SIZE{};

// As the text index reads, then as grab text reads: twice the size.
void BM_PhoneScreenshot_AsTheIndexReads(benchmark::State& state) {
    recognise(state, screenshot(), TEXT_INDEX_READING);
}
void BM_PhoneScreenshot_TwiceTheSize(benchmark::State& state) {
    recognise(state, screenshot(), TWICE_THE_SIZE);
}
void BM_DesktopCapture_AsTheIndexReads(benchmark::State& state) {
    recognise(state, desktopCapture(), TEXT_INDEX_READING);
}
void BM_DesktopCapture_TwiceTheSize(benchmark::State& state) {
    recognise(state, desktopCapture(), TWICE_THE_SIZE);
}

// Many saved images indexed at once: the bounded pool with `threads` engines (at most
// min(cores, 4)).
void BM_IndexEightScreenshots(benchmark::State& state) {
    const Screenshot& shot = screenshot();
    const TesseractTextRecognizer recognizer;
    TextRecognitionPool pool(recognizer, static_cast<int>(state.range(0)));
    QObject context;
    for (auto _ : state) {
        int done = 0;
        for (int n = 0; n < 8; ++n)
            pool.recognizeTextAsync(shot.image, &context, [&](const auto&) { ++done; });
        pool.waitForDone();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(done);
    }
    state.counters["engines"] = pool.maxThreadCount();
}

// A text-heavy phone screenshot: 40 lines of interface text, 36 px high, on 1179 x 2556
// pixels, different words in every file.
Screenshot textScreenshot(int seed) {
    application();
    QRandomGenerator random(quint32(seed) + 7);
    const QStringList words = {"Invoice", "Caselume", "Total",   "Account", "Settings", "Window",  "Preview",
                               "Capture", "History",  "Search",  "Export",  "Backdrop", "Meeting", "Balance",
                               "Address", "Payment",  "Receipt", "Monday",  "Project",  "Budget"};
    Screenshot s;
    s.image = QImage(1179, 2556, QImage::Format_RGB32);
    s.image.fill(Qt::white);
    QPainter painter(&s.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 30));
    for (int row = 0; row < 40; ++row) {
        QStringList line;
        for (int word = 0; word < 4; ++word)
            line << words[int(random.bounded(words.size()))];
        line << QString::number(1000 + random.bounded(9000));
        painter.drawText(60, 110 + row * 60, line.join(QLatin1Char(' ')));
        s.lines.append(line.join(QLatin1Char(' ')));
    }
    return s;
}

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TextFile {
    QTemporaryDir dir;
    QString path;
    QStringList lines;
};

const TextFile& textFile() {
    static TextFile* file = [] {
        auto* f = new TextFile;
        const Screenshot shot = textScreenshot(0);
        f->path = f->dir.filePath(QStringLiteral("Text screenshot.png"));
        shot.image.save(f->path, "png");
        f->lines = shot.lines;
        return f;
    }();
    return *file;
}

double commandCpuSeconds = 0;

// The reference: the `tesseract` command on the source, with one thread.
void BM_TesseractCommand_OneThread_Reference(benchmark::State& state) {
    const TextFile& file = textFile();
    const QString outputBase = file.dir.filePath(QStringLiteral("command"));
    const QByteArray source = QFile::encodeName(file.path), output = QFile::encodeName(outputBase);
    char program[] = "tesseract";
    char* argv[] = {program, const_cast<char*>(source.constData()), const_cast<char*>(output.constData()),
                    nullptr};
    QByteArrayList environment = {"OMP_THREAD_LIMIT=1"};
    for (const char* name : {"PATH", "HOME", "TESSDATA_PREFIX"})
        if (qEnvironmentVariableIsSet(name)) environment << QByteArray(name) + '=' + qgetenv(name);
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    double cpu = 0;
    for (auto _ : state) {
        pid_t child = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the tesseract command did not run (package tesseract-ocr)");
            return;
        }
        cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    commandCpuSeconds = cpu / double(state.iterations());
    QFile text(outputBase + QStringLiteral(".txt"));
    text.open(QIODevice::ReadOnly);
    state.counters["cpu_s"] = commandCpuSeconds;
    state.counters["lines_drawn"] = file.lines.size();
    state.counters["lines_read_exactly"] = linesReadExactly(QString::fromUtf8(text.readAll()), file.lines);
}

// Frames the screenshot and indexes the output as a saved capture is indexed: the source
// read once, at the index's settings, by a fresh engine (as after the pool has idled).
void BM_FrameAndIndexTextScreenshot(benchmark::State& state) {
    const TextFile& file = textFile();
    const TesseractTextRecognizer recognizer;
    const StyleConfig style = benchStyle();
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("framed.png"));
    double frameCpu = 0, indexCpu = 0;
    QString text;
    for (auto _ : state) {
        auto pool = std::make_unique<TextRecognitionPool>(recognizer);
        QObject context;
        const double start = processCpuSeconds();
        if (!frameScreenshot(file.path, output, style).framed) {
            state.SkipWithError("framing failed");
            return;
        }
        const double framed = processCpuSeconds();
        pool->recognizeTextAsync([path = file.path] { return readImageFile(path).value_or(QImage()); },
                                 TEXT_INDEX_READING, &context,
                                 [&text](const std::optional<RecognizedText>& read) {
                                     text = read ? read->joinedText() : QString();
                                 });
        pool->waitForDone();
        QCoreApplication::processEvents();
        const double indexed = processCpuSeconds();
        frameCpu += framed - start;
        indexCpu += indexed - framed;
    }
    const double iterations = double(state.iterations());
    state.counters["cpu_s"] = (frameCpu + indexCpu) / iterations;
    state.counters["frame_cpu_s"] = frameCpu / iterations;
    state.counters["index_cpu_s"] = indexCpu / iterations;
    if (commandCpuSeconds > 0)
        state.counters["cpu_vs_command"] = (frameCpu + indexCpu) / iterations / commandCpuSeconds;
    state.counters["lines_drawn"] = file.lines.size();
    state.counters["lines_read_exactly"] = linesReadExactly(text, file.lines);
}

constexpr double MB = 1024.0 * 1024.0;
const char* const CHILD_VARIABLE = "CASELUME_BENCH_CHILD";
constexpr int BATCH_FILES = 20;

// Runs in a process of its own: two batches of BATCH_FILES text-heavy screenshots framed
// and indexed back to back as the app runs them (the second starts when the first's
// framing ends, its indexing still running), then 10 s of idling. Prints the resident
// memory at start-up, at the peak and at the end.
void twoBatchesInThisProcess(benchmark::State& state) {
    for (auto _ : state) {
        application();
        QTemporaryDir dir;
        QStringList inputs;
        for (int n = 0; n < BATCH_FILES; ++n) {
            inputs << dir.filePath(QStringLiteral("Text %1.png").arg(n + 1, 2, 10, QLatin1Char('0')));
            textScreenshot(n).image.save(inputs.back(), "png");
        }
        const TesseractTextRecognizer recognizer;
        TextRecognitionPool pool(recognizer);
        QThreadPool framing;
        framing.setMaxThreadCount(QThread::idealThreadCount());
        QObject context;
        const StyleConfig style = benchStyle();
        releaseFreedMemory();
        const qint64 start = residentMemory().current;
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5"); // the peak starts again from here
        clearRefs.close();

        int indexed = 0;
        for (int batch = 0; batch < 2; ++batch) {
            const FramingTally tally =
                frameScreenshots(inputs, dir.filePath(QStringLiteral("out %1").arg(batch)), style, framing);
            releaseFreedMemory();
            for (const QString& source : tally.sources)
                pool.recognizeTextAsync([source] { return readImageFile(source).value_or(QImage()); },
                                        TEXT_INDEX_READING, &context, [&indexed](const auto&) { ++indexed; });
        }
        QElapsedTimer timer;
        timer.start();
        while (indexed < 2 * BATCH_FILES && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 peak = residentMemory().peak;
        timer.restart();
        while (timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        const qint64 idle = residentMemory().current;
        std::printf("MEMORY %lld %lld %lld %d\n", static_cast<long long>(start), static_cast<long long>(peak),
                    static_cast<long long>(idle), indexed);
        std::fflush(stdout);
    }
}

const bool childRegistered = [] {
    if (qgetenv(CHILD_VARIABLE) != "memory") return false;
    benchmark::RegisterBenchmark("MemoryChild", twoBatchesInThisProcess)->Iterations(1);
    return true;
}();

void BM_TwoBatchesFrameAndIndex_Memory(benchmark::State& state) {
    application();
    qint64 start = 0, peak = 0, idle = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(CHILD_VARIABLE), QStringLiteral("memory"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                    {QStringLiteral("--benchmark_filter=^MemoryChild")});
        child.waitForFinished(900000);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.mid(std::max(0, int(line.indexOf("MEMORY ")))).split(' ');
            if (fields.size() != 5 || fields[0] != "MEMORY") continue;
            start = fields[1].toLongLong();
            peak = fields[2].toLongLong();
            idle = fields[3].toLongLong();
            if (fields[4].toInt() != 2 * BATCH_FILES) state.SkipWithError("not every file was indexed");
        }
    }
    if (start == 0) {
        state.SkipWithError("the measuring process reported nothing");
        return;
    }
    state.counters["files_per_batch"] = BATCH_FILES;
    state.counters["start_MB"] = double(start) / MB;
    state.counters["peak_MB"] = double(peak) / MB;
    state.counters["idle_10s_MB"] = double(idle) / MB;
    state.counters["idle_vs_start_MB"] = double(idle - start) / MB;
}

BENCHMARK(BM_PhoneScreenshot_AsTheIndexReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhoneScreenshot_TwiceTheSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DesktopCapture_AsTheIndexReads)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DesktopCapture_TwiceTheSize)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IndexEightScreenshots)
    ->Arg(1)
    ->Arg(TextRecognitionPool::MAX_ENGINES)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_TesseractCommand_OneThread_Reference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrameAndIndexTextScreenshot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TwoBatchesFrameAndIndex_Memory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
