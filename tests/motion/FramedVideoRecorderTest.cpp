#include "motion/FramedVideoRecorder.h"

#include "fakes/FakeScreenRegionGrabber.h"
#include "platform/MovieFrameReader.h"
#include "platform/MovieWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <semaphore>
#include <set>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const RecordingArea AREA{QRectF(100, 100, 120, 240), 1, QRect(100, 100, 120, 240)};

// A real writer that takes `delay` over every frame, or fails the frame `failAt`; counts
// the frames offered to it in `offered`, when given.
class SlowWriter : public MovieWriter {
  public:
    SlowWriter(std::unique_ptr<MovieWriter> real, std::chrono::milliseconds delay, int failAt = -1,
               std::atomic<int>* offered = nullptr)
        : real_(std::move(real))
        , delay_(delay)
        , failAt_(failAt)
        , offered_(offered) {}
    bool append(const QImage& frame, qint64 ticks) override {
        if (offered_) ++*offered_;
        std::this_thread::sleep_for(delay_);
        if (frames_++ == failAt_) {
            failed_ = true;
            return false;
        }
        return real_->append(frame, ticks);
    }
    bool finish() override { return real_->finish(); }
    QString error() const override { return failed_ ? QStringLiteral("disk full") : real_->error(); }

  private:
    std::unique_ptr<MovieWriter> real_;
    std::chrono::milliseconds delay_;
    int failAt_;
    std::atomic<int>* offered_;
    int frames_ = 0;
    bool failed_ = false;
};

struct Result {
    std::optional<QString> movie;
    std::optional<QString> error;
    bool onMainThread = false;
};

class FramedVideoRecorderTest : public ::testing::Test {
  protected:
    QString moviePath() const { return folder_.filePath(QStringLiteral("Framed Video.mp4")); }

    static FramedVideoRecorder::GrabberFactory grabber(std::function<QColor(int)> colour, int failFrom = -1,
                                                       std::atomic<int>* grabs = nullptr) {
        return [=](const QRect& pixels, QString*) {
            return std::make_unique<FakeScreenRegionGrabber>(pixels.size(), colour, failFrom, grabs);
        };
    }
    static QColor red(int) { return QColor(220, 20, 20); }

    // Stops and waits for the completion, keeping the main thread's events running;
    // `afterStop` runs as soon as stop() has returned.
    Result stopAndWait(FramedVideoRecorder& recorder, const std::function<void()>& afterStop = {}) {
        auto result = std::make_shared<Result>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        QThread* main = QThread::currentThread();
        recorder.stop([=](std::optional<QString> movie, std::optional<QString> error) {
            *result = {movie, error, QThread::currentThread() == main};
            *done = true;
        });
        if (afterStop) afterStop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 10000));
        return *result;
    }

    QTemporaryDir folder_;
};

// However busy the machine, the movie holds no more frames than 30 a second of the time
// it actually recorded, each on that clock; a slow machine only takes longer to get 30.
TEST_F(FramedVideoRecorderTest, RecordsThirtyFramesASecondWithIncreasingTimes) {
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), grabber(red));
    EXPECT_EQ(recorder.canvasSize(), QSize(154, 274));
    QElapsedTimer recording;
    recording.start();
    recorder.start();
    ASSERT_TRUE(recorder.isReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.statistics().appended >= 30; }, 30000));
    const Result result = stopAndWait(recorder);
    // Taken after the stop returned: no grab starts later, so this bounds the frames.
    const double seconds = recording.nsecsElapsed() / 1e9;
    ASSERT_TRUE(result.movie) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(*result.movie, moviePath());
    EXPECT_FALSE(result.onMainThread);

    const auto facts = readMovieFacts(moviePath());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->codec, QStringLiteral("h264"));
    EXPECT_TRUE(facts->container.contains(QStringLiteral("mp4")));
    EXPECT_EQ(QSize(facts->width, facts->height), recorder.canvasSize());
    EXPECT_TRUE(facts->bt709);
    // Every frame taken is in the movie, the last one included.
    EXPECT_EQ(int(facts->frameTimes.size()), recorder.statistics().appended);
    EXPECT_GE(facts->frameTimes.size(), 30u);
    // One frame at the start, then at most one per period that passed.
    EXPECT_LE(double(facts->frameTimes.size()), std::floor(seconds * 30) + 1) << seconds << " s recorded";
    ASSERT_FALSE(facts->frameTimes.empty());
    EXPECT_NEAR(facts->frameTimes.front(), 0, 1e-3);
    EXPECT_LE(facts->frameTimes.back(), seconds);
    for (size_t i = 1; i < facts->frameTimes.size(); ++i) {
        const double periods = (facts->frameTimes[i] - facts->frameTimes[i - 1]) * 30;
        EXPECT_GE(periods, 0.999) << "strictly increasing, one period at least";
        EXPECT_NEAR(periods, std::round(periods), 1e-3) << "on the 30-a-second clock";
    }
}

TEST_F(FramedVideoRecorderTest, ContentLandsInTheScreenOfEachFrameInOrder) {
    // Red for the first 15 grabs, then blue.
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), grabber([](int grab) {
                                     return grab < 15 ? QColor(230, 20, 20) : QColor(20, 20, 230);
                                 }));
    recorder.start();
    // Frames are written in the order grabbed: from the 16th on, those written were grabbed
    // blue; a few of them, so that the movie's last moments are blue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.statistics().appended >= 20; }, 30000));
    ASSERT_TRUE(stopAndWait(recorder).movie);
    auto reader = openMovieFrameReader(moviePath());
    ASSERT_TRUE(reader);
    const auto frames = reader->framesAt({0.0, reader->duration() - 0.05});
    ASSERT_EQ(frames.size(), 2u);
    const QPoint centre(recorder.canvasSize().width() / 2, recorder.canvasSize().height() / 2);
    const QColor first = frames[0].pixelColor(centre);
    const QColor last = frames[1].pixelColor(centre);
    EXPECT_GT(first.red(), 180);
    EXPECT_LT(first.blue(), 60);
    EXPECT_GT(last.blue(), 180);
    EXPECT_LT(last.red(), 60);
    // No backdrop: black, give or take the lossy codec's rounding.
    const QColor corner = frames[0].pixelColor(2, 2);
    EXPECT_LE(std::max({corner.red(), corner.green(), corner.blue()}), 3) << "backdrop none";
}

TEST_F(FramedVideoRecorderTest, BusyWriterDropsFramesInsteadOfQueueingThem) {
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), grabber(red),
                                 [](const QString& path, const QSize& size, QString* error) {
                                     return std::make_unique<SlowWriter>(createMovieWriter(path, size, error),
                                                                         100ms);
                                 });
    QElapsedTimer recording;
    recording.start();
    recorder.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.statistics().grabbed >= 24; }, 30000));
    int appendedAtStop = 0;
    const Result result = stopAndWait(recorder, [&] { appendedAtStop = recorder.statistics().appended; });
    const double seconds = recording.nsecsElapsed() / 1e9;
    ASSERT_TRUE(result.movie);
    const auto stats = recorder.statistics();
    // Nothing waits in a queue: after the stop come at most the frame in hand and the one
    // handed over while it was being written.
    EXPECT_LE(stats.appended - appendedAtStop, 2);
    // A tenth of a second for each frame written; the grabs meanwhile were dropped.
    EXPECT_LE(stats.appended, int(seconds * 10) + 1) << seconds << " s recorded";
    const auto facts = readMovieFacts(moviePath());
    ASSERT_TRUE(facts);
    EXPECT_EQ(int(facts->frameTimes.size()), stats.appended);
    for (size_t i = 1; i < facts->frameTimes.size(); ++i)
        EXPECT_GE(facts->frameTimes[i] - facts->frameTimes[i - 1], 0.09);
}

TEST_F(FramedVideoRecorderTest, StopBeforeTheStreamExistsStartsNoCapture) {
    std::binary_semaphore release(0);
    std::atomic<int> grabs = 0;
    std::atomic<bool> opened = false;
    bool startFailed = false;
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(),
                                 [&](const QRect& pixels, QString*) -> std::unique_ptr<ScreenRegionGrabber> {
                                     opened = true;
                                     release.acquire();
                                     return std::make_unique<FakeScreenRegionGrabber>(pixels.size(), red, -1,
                                                                                      &grabs);
                                 });
    recorder.start();
    QObject::connect(&recorder, &VideoRecorder::startFailed, [&] { startFailed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.load(); }, 5000));
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<Result>();
    recorder.stop([=](std::optional<QString> movie, std::optional<QString> error) {
        *result = {movie, error, false};
        *done = true;
    });
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(grabs.load(), 0);
    EXPECT_FALSE(result->movie);
    EXPECT_FALSE(result->error);
    EXPECT_FALSE(startFailed);
    EXPECT_FALSE(QFile::exists(moviePath()));
}

TEST_F(FramedVideoRecorderTest, StartFailureComesOnTheMainThreadOnceAndNeverAfterStop) {
    auto failingOpen = [](const QRect&, QString*) -> std::unique_ptr<ScreenRegionGrabber> { return nullptr; };
    {
        FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), failingOpen);
        int calls = 0;
        bool onMain = false;
        recorder.start();
        ASSERT_TRUE(recorder.isReady());
        QObject::connect(&recorder, &VideoRecorder::startFailed,
                         [&] { ++calls, onMain = QThread::currentThread() == qApp->thread(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
        QTest::qWait(100);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMain);
        const Result result = stopAndWait(recorder);
        EXPECT_FALSE(result.movie);
        EXPECT_FALSE(QFile::exists(moviePath()));
    }
    {
        // A failure that reaches the main thread only after the stop says nothing.
        FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), failingOpen);
        int calls = 0;
        recorder.start();
        QObject::connect(&recorder, &VideoRecorder::startFailed, [&] { ++calls; });
        QThread::msleep(200);
        stopAndWait(recorder);
        QTest::qWait(100);
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(FramedVideoRecorderTest, WriterThatCannotBeMadeLeavesTheRecorderNotReady) {
    FramedVideoRecorder recorder(AREA, StyleConfig(),
                                 folder_.filePath(QStringLiteral("missing/folder/a.mp4")), grabber(red));
    recorder.start();
    EXPECT_FALSE(recorder.isReady());
    bool called = false;
    recorder.stop([&](std::optional<QString> movie, std::optional<QString> error) {
        called = true;
        EXPECT_FALSE(movie);
        EXPECT_FALSE(error);
    });
    EXPECT_TRUE(called) << "completes at once, on the calling thread";

    // An area whose canvas would pass the limit is refused the same way.
    FramedVideoRecorder huge({QRectF(0, 0, 20000, 100), 1, QRect(0, 0, 20000, 100)}, StyleConfig(),
                             moviePath(), grabber(red));
    huge.start();
    EXPECT_FALSE(huge.isReady());
    EXPECT_TRUE(huge.canvasSize().isEmpty());
}

TEST_F(FramedVideoRecorderTest, ScreenThatGoesAwayStopsTheStreamAndTheMovieIsFinished) {
    std::atomic<bool> streamStopped = false;
    std::atomic<bool> onMain = true;
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), grabber(red, 10));
    recorder.start();
    QObject::connect(&recorder, &VideoRecorder::streamStopped, [&] {
        onMain = QThread::currentThread() == qApp->thread();
        streamStopped = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamStopped.load(); }, 5000));
    EXPECT_FALSE(onMain);
    const Result result = stopAndWait(recorder);
    ASSERT_TRUE(result.movie);
    const auto facts = readMovieFacts(moviePath());
    ASSERT_TRUE(facts);
    // Ten grabs; one the worker was still busy with would be dropped.
    EXPECT_GE(facts->frameTimes.size(), 5u);
    EXPECT_LE(facts->frameTimes.size(), 10u);
    EXPECT_EQ(int(facts->frameTimes.size()), recorder.statistics().appended);
}

TEST_F(FramedVideoRecorderTest, FailedAppendIsReportedAndLeavesNoFile) {
    std::atomic<int> offered = 0;
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), grabber(red),
                                 [&offered](const QString& path, const QSize& size, QString* error) {
                                     return std::make_unique<SlowWriter>(createMovieWriter(path, size, error),
                                                                         0ms, 5, &offered);
                                 });
    recorder.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.load() > 5; }, 30000));
    const Result result = stopAndWait(recorder);
    EXPECT_FALSE(result.movie);
    EXPECT_EQ(result.error, QStringLiteral("disk full"));
    EXPECT_FALSE(QFile::exists(moviePath()));
    EXPECT_EQ(recorder.statistics().appended, 5);
}

TEST_F(FramedVideoRecorderTest, NoFrameBeforeStopLeavesNoFileAndNoError) {
    std::binary_semaphore release(0);
    FramedVideoRecorder recorder(AREA, StyleConfig(), moviePath(), [&](const QRect& pixels, QString*) {
        release.acquire();
        return std::make_unique<FakeScreenRegionGrabber>(pixels.size(), red);
    });
    recorder.start();
    ASSERT_TRUE(recorder.isReady());
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::optional<QString> movie, error;
    recorder.stop([&, done](std::optional<QString> m, std::optional<QString> e) {
        movie = m, error = e;
        *done = true;
    });
    release.release();
    ASSERT_TRUE(recorder.waitUntilStopped(5000ms));
    EXPECT_FALSE(movie);
    EXPECT_FALSE(error);
    EXPECT_FALSE(QFile::exists(moviePath()));
}

// A full-height terminal scrolling under the phone: rows of short bars moving up eight
// pixels a grab, so that every frame is new work for the encoder.
class ScrollingGrabber : public ScreenRegionGrabber {
  public:
    explicit ScrollingGrabber(QSize size)
        : page_(size.width(), size.height() * 2, QImage::Format_RGB32)
        , image_(size, QImage::Format_RGB32) {
        page_.fill(QColor(20, 22, 30));
        QPainter painter(&page_);
        QRandomGenerator random(7);
        for (int y = 4; y + 10 < page_.height(); y += 14)
            for (int x = 6; x < page_.width() - 40;) {
                const int word = 8 + int(random.bounded(40));
                painter.fillRect(x, y, word, 9, QColor::fromHsv(int(random.bounded(360)), 90, 230));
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

// The real writer, taking `delay` over each frame as a slow worker would, and noting each
// frame it took and when it came (right after its grab and composition), on the steady
// clock that every process of the machine shares, in a file whose writes outlive the
// process.
class NotingWriter : public MovieWriter {
  public:
    struct Note {
        qint64 ticks;
        qint64 steadyNanoseconds;
    };

    NotingWriter(std::unique_ptr<MovieWriter> real, const QString& notes, std::chrono::milliseconds delay)
        : real_(std::move(real))
        , notes_(::open(QFile::encodeName(notes).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600))
        , delay_(delay) {}
    ~NotingWriter() override { ::close(notes_); }

    bool append(const QImage& frame, qint64 ticks) override {
        const qint64 came = now();
        std::this_thread::sleep_for(delay_);
        return note(ticks, came, real_->append(frame, ticks));
    }
    bool appendChanged(const QImage& frame, qint64 ticks, const QRect& changed) override {
        const qint64 came = now();
        std::this_thread::sleep_for(delay_);
        return note(ticks, came, real_->appendChanged(frame, ticks, changed));
    }
    bool isReadyForMore() const override { return real_->isReadyForMore(); }
    bool finish() override { return real_->finish(); }
    QString error() const override { return real_->error(); }

    static std::vector<Note> read(const QString& notes) {
        QFile file(notes);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        std::vector<Note> read(size_t(bytes.size()) / sizeof(Note));
        std::memcpy(read.data(), bytes.constData(), read.size() * sizeof(Note));
        return read;
    }

  private:
    static qint64 now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

    bool note(qint64 ticks, qint64 came, bool appended) {
        if (!appended) return false;
        const Note written{ticks, came};
        return ::write(notes_, &written, sizeof written) == ssize_t(sizeof written);
    }

    std::unique_ptr<MovieWriter> real_;
    int notes_;
    std::chrono::milliseconds delay_;
};

// The movie the child process of the test below records into until it is killed.
constexpr const char* RECORD_UNTIL_KILLED = "CASELUME_TEST_RECORD_UNTIL_KILLED";

// A recording whose process is killed (kill -9, a crash) on a busy machine keeps a movie
// that plays, with every frame that reached the writer up to a second before the kill. The
// recording runs in a child process (this same test, run again with the movie's path in
// its environment) of a full-height scrolling screen. On a busy machine the recorder gets
// few frames a second to the writer, so frames the encoder holds back stand for much
// more time: here each frame takes the worker an eighth of a second.
TEST_F(FramedVideoRecorderTest, KilledRecordingUnderLoadKeepsAllButItsLastSecond) {
    const RecordingArea tall{QRectF(0, 0, 400, 860), 1, QRect(0, 0, 400, 860)};
    if (qEnvironmentVariableIsSet(RECORD_UNTIL_KILLED)) {
        const QString movie = qEnvironmentVariable(RECORD_UNTIL_KILLED);
        FramedVideoRecorder recorder(
            tall, StyleConfig(), movie,
            [](const QRect& pixels, QString*) { return std::make_unique<ScrollingGrabber>(pixels.size()); },
            [](const QString& path, const QSize& size, QString* error) -> std::unique_ptr<MovieWriter> {
                auto real = createMovieWriter(path, size, error);
                if (!real) return nullptr;
                return std::make_unique<NotingWriter>(std::move(real), path + QStringLiteral(".notes"),
                                                      125ms);
            });
        recorder.start();
        ASSERT_TRUE(recorder.isReady());
        std::printf("\nrecording\n");
        std::fflush(stdout);
        // Not for ever, should the test that waits for the kill be gone.
        QTest::qWait(60000);
        return;
    }

    const QString notes = moviePath() + QStringLiteral(".notes");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(RECORD_UNTIL_KILLED, moviePath());
    child.setProcessEnvironment(environment);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    QByteArray output;
    QElapsedTimer started;
    started.start();
    while (!output.contains("\nrecording\n") && child.state() != QProcess::NotRunning &&
           started.elapsed() < 20000)
        if (child.waitForReadyRead(100)) output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("\nrecording\n")) << output.toStdString();
    // Three seconds of frames, counted from the first one written.
    auto recordedFor = [&] {
        const auto written = NotingWriter::read(notes);
        return written.empty() ? 0.0
                               : (std::chrono::steady_clock::now().time_since_epoch().count() -
                                  written.front().steadyNanoseconds) /
                                     1e9;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordedFor() >= 3; }, 30000)) << "no frames written";
    const qint64 kill = std::chrono::steady_clock::now().time_since_epoch().count();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(5000));

    const auto written = NotingWriter::read(notes);
    qint64 due = -1; // the last frame that reached the writer a second or more before the kill
    for (const NotingWriter::Note& note : written)
        if (note.steadyNanoseconds <= kill - 1'000'000'000) due = std::max(due, note.ticks);
    ASSERT_GE(due, 0);
    const auto facts = readMovieFacts(moviePath());
    ASSERT_TRUE(facts) << "the killed movie opens";
    EXPECT_EQ(facts->codec, QStringLiteral("h264"));
    ASSERT_FALSE(facts->frameTimes.empty());
    const qint64 kept = std::llround(facts->frameTimes.back() * MovieWriter::TICKS_PER_SECOND);
    double keptUpTo = 0; // seconds before the kill at which the last frame kept reached the writer
    for (const NotingWriter::Note& note : written)
        if (note.ticks == kept) keptUpTo = (kill - note.steadyNanoseconds) / 1e9;
    EXPECT_GE(kept, due) << written.size() << " frames written, " << facts->frameTimes.size()
                         << " kept; the last kept came " << keptUpTo << " s before the kill";
    ::testing::Test::RecordProperty("seconds_lost", QByteArray::number(keptUpTo, 'f', 2).constData());
    // Each kept frame at its own time.
    std::set<qint64> times;
    for (const NotingWriter::Note& note : written)
        times.insert(note.ticks);
    for (double time : facts->frameTimes)
        EXPECT_TRUE(times.count(std::llround(time * MovieWriter::TICKS_PER_SECOND))) << time << " s";
    // And it decodes, the last frame kept included.
    auto reader = openMovieFrameReader(moviePath());
    ASSERT_TRUE(reader);
    const auto frames = reader->framesAt({0.0, 1.0, facts->frameTimes.back()});
    ASSERT_EQ(frames.size(), 3u);
    for (const QImage& frame : frames)
        EXPECT_EQ(frame.size(), QSize(facts->width, facts->height));
}

} // namespace
