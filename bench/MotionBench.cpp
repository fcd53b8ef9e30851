// Video, GIF and Scene Snap speed, each beside an ffmpeg reference in the same run:
// (a) the recorder pipeline (grab from the X server, compose, convert, encode) for
//     canvases of about 0.35, 1.4 and 2.7 MP, limited to 2 cores: frames a second
//     sustained, the share of frame times dropped, and CPU seconds per recorded second,
//     beside `ffmpeg -f x11grab` with libx264 at the same preset over the same area;
// (b) GIF export of a 6 s 1.4 MP movie beside ffmpeg's two-pass palette GIF of the same
//     frames at the same size: time and file size;
// (c) one Scene Snap poll (grab and signature) of a 1.4 MP area;
// (d) size for quality: the same frames of a page that scrolls and rests, handed to the
//     movie writer at 10, 15, 20 and 30 a second of wall time and to ffmpeg's libx264 at
//     the same preset over a range of CRF values at the same rate, each compared with
//     the frames it was given (PSNR over RGB); the writer's bytes beside ffmpeg's bytes
//     at the writer's PSNR, and the key frames of each;
// (e) what a recording killed with kill -9 loses, on the machine as it is and with twice
//     as many spinning processes as cores.
//
// Needs an X display with a 1920x1080 screen: `scripts/with-x build/bench/MotionBench_bench`.
#include "motion/FramedVideoRecorder.h"
#include "motion/GifExport.h"
#include "motion/SceneSignature.h"
#include "platform/GifWriter.h"
#include "platform/MovieFrameReader.h"
#include "platform/MovieWriter.h"
#include "platform/ScreenRegionGrabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

namespace {

constexpr double RECORD_SECONDS = 4;
const char* PRESET = "veryfast";

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms`, so the moving content keeps painting.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Moving colour bands and boxes over the whole screen: content that changes every frame.
class MovingContent : public QWidget {
  public:
    MovingContent()
        : QWidget(nullptr, Qt::FramelessWindowHint) {
        setGeometry(0, 0, 1920, 1080);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++tick_;
            update();
        });
        timer_.start(33);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int x = 0; x < width(); x += 40)
            painter.fillRect(x, 0, 40, height(), QColor::fromHsv((x / 4 + tick_ * 3) % 360, 120, 230));
        for (int i = 0; i < 12; ++i)
            painter.fillRect((i * 157 + tick_ * 9) % width(), (i * 89 + tick_ * 5) % height(), 120, 80,
                             QColor::fromHsv((i * 30) % 360, 200, 120));
        painter.drawText(20 + tick_ % 200, 40, QStringLiteral("frame %1").arg(tick_));
    }

  private:
    QTimer timer_;
    int tick_ = 0;
};

struct Session {
    std::unique_ptr<QApplication> application;
    std::unique_ptr<MovingContent> content;
    QTemporaryDir folder;
};
Session* session = nullptr;

// An area of W x H points at the screen's top left (scale 1 under Xvfb).
RecordingArea areaOf(int width, int height) {
    return {QRectF(0, 0, width, height), 1.0, QRect(0, 0, width, height)};
}

void BM_RecorderPipeline(benchmark::State& state) {
    const RecordingArea area = areaOf(int(state.range(0)), int(state.range(1)));
    const QString movie = session->folder.filePath(QStringLiteral("bench.mp4"));
    const QString reference = session->folder.filePath(QStringLiteral("reference.mp4"));
    for (auto _ : state) {
        // The moving content is painted by this process too: its own cost is taken off.
        const double idleBefore = cpuSeconds(RUSAGE_SELF);
        spin(int(RECORD_SECONDS * 1000));
        const double contentCpuPerSecond = (cpuSeconds(RUSAGE_SELF) - idleBefore) / RECORD_SECONDS;

        FramedVideoRecorder recorder(area, StyleConfig(), movie);
        const QSize canvas = recorder.canvasSize();
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer wall;
        wall.start();
        recorder.start();
        spin(int(RECORD_SECONDS * 1000));
        recorder.stop([](std::optional<QString>, std::optional<QString>) {});
        recorder.waitUntilStopped(std::chrono::seconds(30));
        const double seconds = wall.elapsed() / 1000.0;
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore - contentCpuPerSecond * seconds;
        const auto stats = recorder.statistics();

        // ffmpeg over the same area for the same time, pinned to the same 2 cores.
        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("taskset"),
                     {QStringLiteral("-c"), QStringLiteral("0,1"), QStringLiteral("ffmpeg"), QStringLiteral("-y"),
                      QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("x11grab"), QStringLiteral("-draw_mouse"), QStringLiteral("0"),
                      QStringLiteral("-framerate"), QStringLiteral("30"), QStringLiteral("-video_size"),
                      QStringLiteral("%1x%2").arg(area.pixels.width()).arg(area.pixels.height()), QStringLiteral("-i"),
                      qEnvironmentVariable("DISPLAY") + QStringLiteral("+0,0"), QStringLiteral("-t"),
                      QString::number(RECORD_SECONDS), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QString::fromLatin1(PRESET), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), reference});
        while (ffmpeg.state() != QProcess::NotRunning)
            spin(20);
        const double ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - childBefore;
        const auto facts = readMovieFacts(reference);

        // The recorded time is the frame times that passed; the wall time also holds the
        // finish, whose work counts in `cpu` as ffmpeg's own finish counts in its time.
        const double recorded = std::max(1, stats.deadlines) / double(FramedVideoRecorder::FRAMES_PER_SECOND);
        state.SetIterationTime(seconds);
        state.counters["canvas_MP"] = canvas.width() * canvas.height() / 1e6;
        state.counters["fps"] = stats.appended / recorded;
        state.counters["dropped_pct"] = 100.0 * (1.0 - double(stats.appended) / std::max(1, stats.deadlines));
        // Of the dropped: frame times when no grab was made at all (the capture thread or
        // the X server came too late), the rest found the pipeline full.
        state.counters["ungrabbed_pct"] = 100.0 * (1.0 - double(stats.grabbed) / std::max(1, stats.deadlines));
        state.counters["finish_s"] = seconds - recorded;
        state.counters["cpu_per_s"] = cpu / recorded;
        state.counters["ffmpeg_fps"] = facts ? facts->frameTimes.size() / RECORD_SECONDS : 0;
        state.counters["ffmpeg_cpu_per_s"] = ffmpegCpu / RECORD_SECONDS;
        state.counters["cpu_ratio"] = ffmpegCpu > 0 ? (cpu / recorded) / (ffmpegCpu / RECORD_SECONDS) : 0;
    }
}
// Areas whose canvases are about 0.35, 1.4 and 2.7 MP.
BENCHMARK(BM_RecorderPipeline)
    ->Args({560, 440})
    ->Args({1100, 900})
    ->Args({1750, 1080})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A 6 s movie of 1276 x 1076 (the canvas of the 1.4 MP row) with moving content.
QString sixSecondMovie() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = session->folder.filePath(QStringLiteral("six.mp4"));
    auto writer = createMovieWriter(path, QSize(1276, 1076));
    QImage frame(1276, 1076, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 180; ++i) {
        frame.fill(QColor(20, 24, 32));
        QPainter painter(&frame);
        painter.fillRect(60, 60, 1156, 956, QColor(240, 240, 245));
        for (int row = 0; row < 20; ++row)
            painter.fillRect(100, 100 + row * 44 - (i * 4) % 44, 700 + (row * 37) % 300, 24,
                             QColor::fromHsv((row * 25) % 360, 90, 200));
        painter.fillRect((i * 11) % 900 + 100, 600, 200, 200, QColor(220, 60, 60));
        painter.end();
        writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30);
    }
    writer->finish();
    return path;
}

void BM_GifExport(benchmark::State& state) {
    const QString movie = sixSecondMovie();
    const QString gif = session->folder.filePath(QStringLiteral("ours.gif"));
    const QString reference = session->folder.filePath(QStringLiteral("reference.gif"));
    // As in the application: the export is a job on a bounded pool and borrows the pool's
    // other threads.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::vector<QImage> frames;
        pool.start([&] {
            auto reader = openMovieFrameReader(movie);
            frames = reader->framesAt(gifSampleTimes(reader->duration(), 10, 60), &pool);
            writeAnimatedGif(gif, frames, gifDelayCentiseconds(10), nullptr, &pool);
        });
        pool.waitForDone();
        const double ours = timer.elapsed() / 1000.0;

        timer.restart();
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-i"), movie, QStringLiteral("-frames:v"), QStringLiteral("60"),
                           QStringLiteral("-vf"),
                           QStringLiteral("fps=10,split[a][b];[a]palettegen[p];[b][p]paletteuse"), reference});
        const double theirs = timer.elapsed() / 1000.0;
        state.SetIterationTime(ours);
        state.counters["frames"] = double(frames.size());
        state.counters["ffmpeg_s"] = theirs;
        state.counters["time_ratio"] = ours / theirs;
        state.counters["size_MB"] = QFileInfo(gif).size() / 1e6;
        state.counters["ffmpeg_size_MB"] = QFileInfo(reference).size() / 1e6;
        state.counters["size_ratio"] = double(QFileInfo(gif).size()) / double(QFileInfo(reference).size());
    }
}
BENCHMARK(BM_GifExport)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A page of text lines and coloured blocks, 720 wide, drawn in DejaVu Sans by file.
QImage scrollingPage() {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(17);
    QImage page(720, 4200, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(250, 250, 252));
    QPainter painter(&page);
    painter.setFont(font);
    const QStringList words = QStringLiteral("frame capture phone screen record the of a page scrolls rests "
                                             "video export window settings history search text index")
                                  .split(QLatin1Char(' '));
    for (int line = 0; line < 160; ++line) {
        const int y = 20 + line * 26;
        if (line % 12 == 0) {
            painter.fillRect(20, y, 680, 120, QColor::fromHsv((line * 17) % 360, 110, 220));
            continue;
        }
        if (line % 12 < 5) continue; // under the block
        QString text;
        for (int w = 0; w < 6 + (line * 7) % 6; ++w)
            text += words[(line * 13 + w * 5) % words.size()] + QLatin1Char(' ');
        painter.setPen(QColor(30, 30, 40));
        painter.drawText(24, y + 18, text);
    }
    return page;
}

// Frame `i` of a 30 fps movie of `page` seen through 720 x 960: it scrolls for 1.2 s,
// then rests for 0.8 s, and again.
QImage scrollingFrame(const QImage& page, int i) {
    const int period = 60, moving = 36;
    const int step = i % period, travel = std::min(step, moving);
    const int y = (i / period) * moving * 9 + travel * 9;
    return page.copy(0, y, 720, 960);
}

double rgbPsnr(const QString& movie, const QImage& page, int frames, int every, int rate) {
    std::vector<double> times;
    for (int i = 0; i < frames; i += every)
        times.push_back((i + 0.5) / rate);
    auto reader = openMovieFrameReader(movie);
    if (!reader) return 0;
    const std::vector<QImage> shown = reader->framesAt(times);
    double squares = 0;
    qint64 samples = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        const QImage given = scrollingFrame(page, int(k) * every).convertToFormat(QImage::Format_RGBA8888);
        const QImage& got = shown[k];
        if (got.size() != given.size()) return 0;
        for (int y = 0; y < given.height(); ++y) {
            const uchar* a = given.constScanLine(y);
            const uchar* b = got.constScanLine(y);
            for (int x = 0; x < given.width() * 4; ++x) {
                if (x % 4 == 3) continue;
                const int d = a[x] - b[x];
                squares += d * d;
                ++samples;
            }
        }
    }
    return samples ? 10 * std::log10(255.0 * 255.0 / (squares / double(samples))) : 0;
}

// The key frames of the movie's video track, as ffprobe counts its packets.
int keyFrames(const QString& movie) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v"), QStringLiteral("-show_entries"),
                                            QStringLiteral("packet=flags"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), movie});
    probe.waitForFinished(-1);
    int count = 0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (line.startsWith('K')) ++count;
    return count;
}

// The frames handed to the writer at `rate` a second of wall time, as a live source
// would, each with its time at that rate; ffmpeg gets the same frames at the same rate.
void BM_MovieSizeForQuality(benchmark::State& state) {
    constexpr int FRAMES = 240, EVERY = 3;
    const int rate = int(state.range(0));
    const QImage page = scrollingPage();
    const QString ours = session->folder.filePath(QStringLiteral("quality.mp4"));
    for (auto _ : state) {
        auto writer = createMovieWriter(ours, QSize(720, 960));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(i) * 1'000'000 / rate));
            writer->append(scrollingFrame(page, i), qint64(i) * MovieWriter::TICKS_PER_SECOND / rate);
        }
        writer->finish();
        const double bytes = double(QFileInfo(ours).size());
        const double psnr = rgbPsnr(ours, page, FRAMES, EVERY, rate);

        // ffmpeg's (PSNR, bytes) over CRF values around its default.
        std::vector<std::pair<double, double>> reference;
        for (int crf = 15; crf <= 27; ++crf) {
            const QString theirs = session->folder.filePath(QStringLiteral("reference-%1.mp4").arg(crf));
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                          QStringLiteral("bgra"), QStringLiteral("-s"), QStringLiteral("720x960"),
                          QStringLiteral("-r"), QString::number(rate), QStringLiteral("-i"), QStringLiteral("-"),
                          QStringLiteral("-vf"),
                          QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                          QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                          QString::fromLatin1(PRESET), QStringLiteral("-crf"), QString::number(crf),
                          QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-color_primaries"),
                          QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709"),
                          QStringLiteral("-color_range"), QStringLiteral("tv"), theirs});
            ffmpeg.waitForStarted();
            for (int i = 0; i < FRAMES; ++i) {
                const QImage frame = scrollingFrame(page, i);
                ffmpeg.write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
                ffmpeg.waitForBytesWritten(-1);
            }
            ffmpeg.closeWriteChannel();
            ffmpeg.waitForFinished(-1);
            reference.emplace_back(rgbPsnr(theirs, page, FRAMES, EVERY, rate), double(QFileInfo(theirs).size()));
            if (crf == 23) {
                state.counters["ffmpeg_crf23_psnr"] = reference.back().first;
                state.counters["ffmpeg_crf23_kB"] = reference.back().second / 1e3;
                state.counters["ffmpeg_key_frames"] = keyFrames(theirs);
            }
        }
        // ffmpeg's bytes at our PSNR, between the two CRF values around it (log bytes).
        std::sort(reference.begin(), reference.end());
        double theirsAtOurs = 0;
        for (size_t k = 1; k < reference.size(); ++k) {
            const auto [p0, b0] = reference[k - 1];
            const auto [p1, b1] = reference[k];
            if (psnr >= p0 && psnr <= p1 && p1 > p0) {
                const double t = (psnr - p0) / (p1 - p0);
                theirsAtOurs = std::exp(std::log(b0) + t * (std::log(b1) - std::log(b0)));
            }
        }
        state.counters["rate"] = rate;
        state.counters["psnr"] = psnr;
        state.counters["kB"] = bytes / 1e3;
        state.counters["key_frames"] = keyFrames(ours);
        state.counters["ffmpeg_kB_at_our_psnr"] = theirsAtOurs / 1e3;
        state.counters["size_ratio_at_equal_psnr"] = theirsAtOurs > 0 ? bytes / theirsAtOurs : 0;
    }
}
// Frames a second appended.
BENCHMARK(BM_MovieSizeForQuality)->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

// What a recording killed (kill -9) on a busy machine loses. A child process (this
// program again) records a scrolling terminal through the real recorder and writer; each
// frame's time and the moment it reached the writer go to a notes file as it comes. The
// loss is the time from the earliest frame that reached the writer but is missing from the
// killed movie to the kill (0 when none is missing). The machine is made busy by 2 x cores
// spinning processes (this program again), bounded in time; the same recording on the
// machine as it is stands beside it. The rows with a worker delay take that long over every
// frame before the writer, as a slow machine would, so that frames come about 8 a second.
constexpr const char* RECORD_UNTIL_KILLED = "CASELUME_BENCH_RECORD_UNTIL_KILLED";
constexpr const char* RECORD_AREA = "CASELUME_BENCH_RECORD_AREA";
constexpr const char* WORKER_DELAY = "CASELUME_BENCH_WORKER_DELAY_MS";
constexpr const char* SPIN_SECONDS = "CASELUME_BENCH_SPIN_SECONDS";

struct Note {
    qint64 ticks;
    qint64 steadyNanoseconds;
};

qint64 steadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Rows of short coloured bars, moving up eight pixels a grab.
class TerminalGrabber : public ScreenRegionGrabber {
  public:
    explicit TerminalGrabber(QSize size)
        : page_(size.width(), size.height() * 2, QImage::Format_RGB32)
        , image_(size, QImage::Format_RGB32) {
        page_.fill(QColor(20, 22, 30));
        QPainter painter(&page_);
        quint32 seed = 7;
        auto next = [&seed](int bound) { return int((seed = seed * 1664525u + 1013904223u) >> 8) % bound; };
        for (int y = 4; y + 10 < page_.height(); y += 14)
            for (int x = 6; x < page_.width() - 40;) {
                const int word = 8 + next(40);
                painter.fillRect(x, y, word, 9, QColor::fromHsv(next(360), 90, 230));
                x += word + 7;
            }
    }
    QImage grab() override {
        const int offset = count_++ * 8 % (page_.height() - image_.height());
        for (int y = 0; y < image_.height(); ++y)
            std::memcpy(image_.scanLine(y), page_.constScanLine(y + offset), size_t(image_.bytesPerLine()));
        return image_;
    }

  private:
    QImage page_;
    QImage image_;
    int count_ = 0;
};

// The real writer, noting each frame as it comes, before anything else is done with it.
class NotingWriter : public MovieWriter {
  public:
    NotingWriter(std::unique_ptr<MovieWriter> real, const QString& notes, std::chrono::milliseconds delay)
        : real_(std::move(real))
        , notes_(::open(QFile::encodeName(notes).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600))
        , delay_(delay) {}
    ~NotingWriter() override { ::close(notes_); }
    bool append(const QImage& frame, qint64 ticks) override {
        arrived(ticks);
        return real_->append(frame, ticks);
    }
    bool appendChanged(const QImage& frame, qint64 ticks, const QRect& changed) override {
        arrived(ticks);
        return real_->appendChanged(frame, ticks, changed);
    }
    bool isReadyForMore() const override { return real_->isReadyForMore(); }
    bool finish() override { return real_->finish(); }
    QString error() const override { return real_->error(); }

  private:
    void arrived(qint64 ticks) {
        const Note note{ticks, steadyNow()};
        if (::write(notes_, &note, sizeof note) != ssize_t(sizeof note)) std::abort();
        std::this_thread::sleep_for(delay_);
    }

    std::unique_ptr<MovieWriter> real_;
    int notes_;
    std::chrono::milliseconds delay_;
};

// The child that records until it is killed.
int recordUntilKilled() {
    const QString movie = qEnvironmentVariable(RECORD_UNTIL_KILLED);
    const QStringList side = qEnvironmentVariable(RECORD_AREA).split(QLatin1Char('x'));
    const std::chrono::milliseconds delay(qEnvironmentVariableIntValue(WORKER_DELAY));
    const RecordingArea area = areaOf(side.value(0).toInt(), side.value(1).toInt());
    FramedVideoRecorder recorder(
        area, StyleConfig(), movie,
        [](const QRect& pixels, QString*) { return std::make_unique<TerminalGrabber>(pixels.size()); },
        [delay](const QString& path, const QSize& size, QString* error) -> std::unique_ptr<MovieWriter> {
            auto real = createMovieWriter(path, size, error);
            if (!real) return nullptr;
            return std::make_unique<NotingWriter>(std::move(real), path + QStringLiteral(".notes"), delay);
        });
    recorder.start();
    if (!recorder.isReady()) return 1;
    std::printf("recording\n");
    std::fflush(stdout);
    // Not for ever, should the bench that kills it be gone.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

void BM_KilledRecordingLoss(benchmark::State& state) {
    constexpr int KILLS = 4;
    const QString size = QStringLiteral("%1x%2").arg(state.range(0)).arg(state.range(1));
    const int delay = int(state.range(2));
    const int spinners = int(state.range(3)) * int(std::thread::hardware_concurrency());
    const QString movie = session->folder.filePath(QStringLiteral("killed.mp4"));
    const QString notes = movie + QStringLiteral(".notes");
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> spinning;
        for (int i = 0; i < spinners; ++i) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(SPIN_SECONDS, QString::number(KILLS * 12));
            process->setProcessEnvironment(environment);
            process->start(QCoreApplication::applicationFilePath(), {});
            spinning.push_back(std::move(process));
        }
        std::this_thread::sleep_for(std::chrono::seconds(spinners ? 2 : 0));
        double worst = 0, total = 0, frames = 0, seconds = 0, kept = 0;
        double loadSeen = 0;
        for (int k = 0; k < KILLS; ++k) {
            QFile::remove(movie);
            QFile::remove(notes);
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(RECORD_UNTIL_KILLED, movie);
            environment.insert(RECORD_AREA, size);
            environment.insert(WORKER_DELAY, QString::number(delay));
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            QByteArray output;
            while (!output.contains("recording\n") && child.state() != QProcess::NotRunning)
                if (child.waitForReadyRead(100)) output += child.readAllStandardOutput();
            std::this_thread::sleep_for(std::chrono::milliseconds(3500 + 250 * k));
            const qint64 kill = steadyNow();
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(5000);
            double load[1] = {0};
            getloadavg(load, 1);
            loadSeen = std::max(loadSeen, load[0]);

            QFile file(notes);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            std::vector<Note> written(size_t(bytes.size()) / sizeof(Note));
            std::memcpy(written.data(), bytes.constData(), written.size() * sizeof(Note));
            std::set<qint64> inMovie;
            if (const auto facts = readMovieFacts(movie))
                for (double time : facts->frameTimes)
                    inMovie.insert(std::llround(time * MovieWriter::TICKS_PER_SECOND));
            qint64 firstMissing = kill;
            for (const Note& note : written)
                if (!inMovie.count(note.ticks)) firstMissing = std::min(firstMissing, note.steadyNanoseconds);
            const double lost = (kill - firstMissing) / 1e9;
            worst = std::max(worst, lost);
            total += lost;
            frames += double(written.size());
            kept += double(inMovie.size());
            if (!written.empty()) seconds += (kill - written.front().steadyNanoseconds) / 1e9;
        }
        for (auto& process : spinning)
            process->kill();
        for (auto& process : spinning)
            process->waitForFinished(5000);
        state.SetIterationTime(seconds);
        state.counters["spinners"] = spinners;
        state.counters["load1"] = loadSeen;
        state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
        state.counters["frames_kept_pct"] = frames > 0 ? 100 * kept / frames : 0;
        state.counters["lost_s_mean"] = total / KILLS;
        state.counters["lost_s_max"] = worst;
    }
}
// Area (points), worker delay (ms) and spinning processes per core.
BENCHMARK(BM_KilledRecordingLoss)
    ->Args({1000, 862, 0, 0})
    ->Args({1000, 862, 0, 2})
    ->Args({400, 860, 125, 0})
    ->Args({400, 860, 125, 2})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One poll: the in-process grab of a 1400 x 1000 area and its signature.
void BM_SceneSnapPoll(benchmark::State& state) {
    ScreenRegionReader reader;
    const QRect area(0, 0, 1400, 1000);
    SceneSignature previous = *sceneSignature(*reader.read(area));
    for (auto _ : state) {
        const auto image = reader.read(area);
        const auto signature = sceneSignature(*image);
        benchmark::DoNotOptimize(sceneChangeScore(previous, *signature));
        previous = *signature;
    }
}
BENCHMARK(BM_SceneSnapPoll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// Spins for the given seconds, then ends.
int spinFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    volatile unsigned counter = 0;
    while (std::chrono::steady_clock::now() < end)
        for (int i = 0; i < 100000; ++i)
            counter = counter + 1;
    return 0;
}

int main(int argc, char** argv) {
    // The children of the kill benchmark run on every core, not on the two given below.
    if (qEnvironmentVariableIsSet(SPIN_SECONDS) || qEnvironmentVariableIsSet(RECORD_UNTIL_KILLED)) {
        cpu_set_t all;
        CPU_ZERO(&all);
        for (int core = 0; core < CPU_SETSIZE && core < int(std::thread::hardware_concurrency()); ++core)
            CPU_SET(core, &all);
        sched_setaffinity(0, sizeof all, &all);
        if (qEnvironmentVariableIsSet(SPIN_SECONDS)) return spinFor(qEnvironmentVariable(SPIN_SECONDS).toDouble());
        QCoreApplication application(argc, argv);
        return recordUntilKilled();
    }
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "MotionBench needs an X display (scripts/with-x)\n");
        return 0;
    }
    // The recorder and ffmpeg each get the same two cores.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
    qputenv("QT_QPA_PLATFORM", "xcb");
    Session s;
    s.application = std::make_unique<QApplication>(argc, argv);
    s.content = std::make_unique<MovingContent>();
    s.content->show();
    spin(500);
    session = &s;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session = nullptr;
    return 0;
}
