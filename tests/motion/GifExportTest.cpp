/*
 * Checks GIF export in two layers. The helpers that work out sample times, frame delay and file
 * name are called directly with tables of values. Then a fixture writes small movies into a
 * temporary folder, runs the real export on them and reads the resulting GIF back with Qt's own
 * reader. Movies and GIFs of a test share that folder, so listing it afterwards also shows
 * whatever a failed export left behind. The export answers through a completion, so the fixture
 * keeps the event loop turning until it comes.
 */
#include "motion/GifExport.h"

#include "platform/MovieWriter.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Sample k belongs at k / fps seconds, given in ticks of 1/600 s, and the movie's end is itself
// excluded. At 10 a second a step is 60 ticks, so 0.35 s gives 0, 60, 120 and 180.
TEST(GifExportTest, SampleTimes) {
    struct Row {
        const char* name;
        double duration, fps;
        int maxFrames;
        size_t count;
        qint64 last; // 1/600 s
    };
    // Two rows need care. For 0.8 s, adding 0.1 eight times gives slightly less than 0.8, so a
    // plain running sum would let in a ninth sample; the last must stay at 0.7 s, tick 420. At 7 a
    // second, sample 2 lies at 2 / 7 * 600 = 171.43 ticks and is rounded to 171.
    const Row rows[] = {
        {"long movie: the first 6 seconds", 10, 10, 60, 60, 3540},
        {"short movie: every tenth below its end", 0.35, 10, 60, 4, 180},
        {"a tenth exactly: not its end", 0.3, 10, 60, 3, 120},
        {"eight tenths: none at the very end", 0.8, 10, 60, 8, 420},
        {"shorter than a step: one frame", 0.05, 10, 60, 1, 0},
        {"other pace", 1, 4, 60, 4, 450},
        {"pace off the grid: the nearest tick", 0.3, 7, 60, 3, 171},
        {"cap", 100, 30, 5, 5, 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto times = gifSampleTimes(row.duration, row.fps, row.maxFrames);
        // Stops the test on a wrong count, since front() and back() on an empty list are
        // undefined.
        ASSERT_EQ(times.size(), row.count);
        EXPECT_EQ(times.front().value, 0);
        EXPECT_EQ(times.back().value, row.last);
        for (const MediaTime& t : times)
            EXPECT_EQ(t.timescale, 600);
    }
    // Durations, paces and caps that allow no sampling must give an empty list. NaN has its own
    // entries because every ordered comparison with it is false, so a test such as "<= 0" does not
    // catch it. The list's element type is deduced from the first entry, which is why that one
    // spells out std::tuple.
    for (auto [duration, fps, maxFrames] : {std::tuple{0.0, 10.0, 60}, {-1.0, 10.0, 60}, {NaN, 10.0, 60},
                                            {INF, 10.0, 60}, {5.0, 0.0, 60}, {5.0, -10.0, 60}, {5.0, NaN, 60},
                                            {5.0, INF, 60}, {5.0, 10.0, 0}, {5.0, 10.0, -1}})
        EXPECT_TRUE(gifSampleTimes(duration, fps, maxFrames).empty()) << duration << " " << fps << " " << maxFrames;
}

// GIF stores delays as whole hundredths of a second, so the delay is 100 / fps rounded: 30 gives
// 3.33 and so 3. At 1000 the quotient 0.1 would round to 0, and 1 is expected instead.
TEST(GifExportTest, DelaysInHundredths) {
    EXPECT_EQ(gifDelayCentiseconds(10), 10);
    EXPECT_EQ(gifDelayCentiseconds(30), 3);
    EXPECT_EQ(gifDelayCentiseconds(8), 13); // 12.5 rounds away from zero
    EXPECT_EQ(gifDelayCentiseconds(0.5), 200);
    EXPECT_EQ(gifDelayCentiseconds(1000), 1);
}

TEST(GifExportTest, NameBesideTheMovieThenStampedThenNumbered) {
    const QString movie = QStringLiteral("/films/Framed Video 2025-01-02 at 3.04.05 PM 1A2B3C4D.mp4");
    const QString stem = QStringLiteral("/films/Framed Video 2025-01-02 at 3.04.05 PM 1A2B3C4D");
    const QString stamp = QStringLiteral("2025-01-02 at 3.10.00 PM");
    // Stands in for the file system. The lambda holds the set by reference, so each path added
    // below counts as taken in the next call.
    QSet<QString> taken;
    auto isTaken = [&](const QString& path) { return taken.contains(path); };
    EXPECT_EQ(gifExportPath(movie, stamp, isTaken), stem + ".gif");
    taken << stem + ".gif";
    EXPECT_EQ(gifExportPath(movie, stamp, isTaken), stem + " " + stamp + ".gif");
    taken << stem + " " + stamp + ".gif";
    // The numbering starts at 2, as the stamped name without a number counts as the first.
    EXPECT_EQ(gifExportPath(movie, stamp, isTaken), stem + " " + stamp + " 2.gif");
}

class GifExportRunTest : public ::testing::Test {
  protected:
    // A movie of `frames` frames at 30 a second, red, then green, then blue by thirds.
    QString writeMovie(int frames, const QString& name = QStringLiteral("movie.mp4")) {
        const QString path = folder_.filePath(name);
        auto writer = createMovieWriter(path, QSize(64, 48));
        EXPECT_TRUE(writer);
        QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
        const QColor colours[] = {QColor(220, 20, 20), QColor(20, 200, 20), QColor(20, 20, 220)};
        for (int i = 0; i < frames; ++i) {
            // With 29 frames, i * 3 / 29 is 0 for frames 0 to 9, 1 for 10 to 19 and 2 for 20 to
            // 28.
            frame.fill(colours[std::min(2, i * 3 / std::max(1, frames))]);
            // Each start is computed from i and multiplied before dividing, so rounding does not
            // add up over the movie.
            EXPECT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30));
        }
        // Must succeed with no frame appended too: the zero-length movie below is made that way.
        EXPECT_TRUE(writer->finish());
        return path;
    }

    // Runs the export and waits for its completion.
    std::optional<bool> run(const QString& from, const QString& to, double fps = 10, int maxFrames = 60) {
        // Empty until the completion comes. An empty optional equals neither true nor false, so a
        // missing answer fails the callers' comparisons either way.
        std::optional<bool> result;
        bool calledInside = true;
        bool onMain = false;
        exportGIF(from, to, fps, maxFrames, [&](bool written) {
            result = written;
            onMain = QThread::currentThread() == qApp->thread();
        });
        // Read before the event loop runs again; after the wait below, a completion made inside
        // the call would look like any other.
        calledInside = result.has_value();
        EXPECT_FALSE(calledInside) << "the completion never runs inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        EXPECT_TRUE(onMain);
        return result;
    }

    // Hidden files are listed too, so a temporary file whose name starts with a dot does not go
    // unnoticed.
    QStringList leftovers() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
};

TEST_F(GifExportRunTest, WritesALoopingGifOfTheSampledFrames) {
    // Just under 1 s: a whole second's running sum of tenths falls short of 1.0 and would
    // sample once more, at the very end.
    const QString movie = writeMovie(29);
    const QString gif = folder_.filePath(QStringLiteral("movie.gif"));
    ASSERT_EQ(run(movie, gif), true);
    QImageReader reader(gif);
    ASSERT_TRUE(reader.canRead());
    EXPECT_EQ(reader.format(), "gif");
    EXPECT_EQ(reader.loopCount(), -1) << "loops forever";
    EXPECT_EQ(reader.imageCount(), 10);
    QList<QColor> colours;
    for (int i = 0; i < 10; ++i) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << i;
        EXPECT_EQ(frame.size(), QSize(64, 48));
        // Qt gives the delay in milliseconds: 10 hundredths are 100.
        EXPECT_EQ(reader.nextImageDelay(), 100) << "a tenth of a second";
        colours << frame.pixelColor(32, 24);
    }
    // Frames at 0.0-0.3 are red, 0.4-0.6 green, 0.7-0.9 blue.
    EXPECT_GT(colours[0].red(), 180);
    // The limits lie below the painted 220 and 200, as video compression and the GIF's palette
    // shift colours a little.
    EXPECT_GT(colours[5].green(), 160);
    EXPECT_GT(colours[9].blue(), 180);
    EXPECT_EQ(leftovers(), QStringList({"movie.gif", "movie.mp4"}));
}

// Each GIF frame is the movie frame shown at its time, also where a running sum of tenths
// falls just short of a frame's start (0.7999… for 0.8). The movie's frames carry their
// number in eight black or white bars.
TEST_F(GifExportRunTest, EveryFrameIsTheMovieFrameOfItsTime) {
    const QString movie = folder_.filePath(QStringLiteral("numbered.mp4"));
    // 195 frames last 6.5 s, so the cap of 60 samples ends the GIF and not the movie's end. The
    // numbers also stay below 256 and fit the eight bars.
    const int movieFrames = 6 * 30 + 15;
    {
        auto writer = createMovieWriter(movie, QSize(64, 48));
        ASSERT_TRUE(writer);
        QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < movieFrames; ++i) {
            // Bit 0 is the leftmost bar, so frame 5 has bars 0 and 2 white. Each temporary painter
            // ends with its statement, leaving the image free to be appended.
            for (int bit = 0; bit < 8; ++bit)
                QPainter(&frame).fillRect(bit * 8, 0, 8, 48, (i >> bit) & 1 ? Qt::white : Qt::black);
            ASSERT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30));
        }
        ASSERT_TRUE(writer->finish());
    }
    const QString gif = folder_.filePath(QStringLiteral("numbered.gif"));
    ASSERT_EQ(run(movie, gif), true);
    QImageReader reader(gif);
    ASSERT_EQ(reader.imageCount(), 60);
    QStringList offTime;
    for (int k = 0; k < 60; ++k) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << k;
        int shown = 0;
        // Reads each bar at its middle, away from the edges that compression blurs.
        for (int bit = 0; bit < 8; ++bit)
            shown |= (qGray(frame.pixel(bit * 8 + 4, 24)) > 128 ? 1 : 0) << bit;
        // Samples are 1/10 s apart and movie frames 1/30 s, so sample k must show frame 3k. Sample
        // 8 taken just short of 0.8 s would show 23 instead of 24. Mismatches are collected so
        // that a failure shows their whole pattern.
        if (shown != 3 * k) offTime << QStringLiteral("%1 s: frame %2").arg(k / 10.0).arg(shown);
    }
    EXPECT_TRUE(offTime.isEmpty()) << offTime.size() << " of 60 off time; "
                                   << offTime.join(", ").toStdString();
}

// Our own movies are fragmented; movies of other programs, with the index at the end
// or at the front, export the same way.
TEST_F(GifExportRunTest, MoviesOfOtherWritersExportToo) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<std::pair<const char*, QStringList>> layouts = {
        {"index at the end", {}},
        {"index at the front", {"-movflags", "+faststart"}},
    };
    for (const auto& [name, options] : layouts) {
        SCOPED_TRACE(name);
        const QString movie = folder_.filePath(QStringLiteral("%1.mp4").arg(name));
        QProcess make;
        // 1.5 s at 10 samples a second makes the 15 GIF frames expected below. The colour is the
        // same blue as in writeMovie.
        make.start(ffmpeg,
                   QStringList{"-v", "error", "-f", "lavfi", "-i", "color=c=0x1414dc:s=64x48:r=30:d=1.5",
                               "-c:v", "libx264", "-pix_fmt", "yuv420p"} +
                       options + QStringList{movie});
        ASSERT_TRUE(make.waitForFinished(30000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        const QString gif = folder_.filePath(QStringLiteral("%1.gif").arg(name));
        ASSERT_EQ(run(movie, gif), true);
        QImageReader reader(gif);
        EXPECT_EQ(reader.imageCount(), 15);
        const QImage frame = reader.read();
        EXPECT_EQ(frame.size(), QSize(64, 48));
        EXPECT_GT(frame.pixelColor(32, 24).blue(), 180);
    }
}

TEST_F(GifExportRunTest, CapAndPace) {
    // One second at 20 a second would give 20 samples, so the 7 frames come from the cap.
    const QString movie = writeMovie(30);
    const QString gif = folder_.filePath(QStringLiteral("fast.gif"));
    ASSERT_EQ(run(movie, gif, 20, 7), true);
    QImageReader reader(gif);
    EXPECT_EQ(reader.imageCount(), 7);
    reader.read();
    EXPECT_EQ(reader.nextImageDelay(), 50);
}

TEST_F(GifExportRunTest, BadInputWritesNothing) {
    // All cases but the one with the missing folder aim at this path, so one check at the end
    // covers them.
    const QString gif = folder_.filePath(QStringLiteral("out.gif"));
    const QString movie = writeMovie(3);
    EXPECT_EQ(run(folder_.filePath(QStringLiteral("missing.mp4")), gif), false);

    QFile text(folder_.filePath(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a movie at all\n");
    text.close();
    EXPECT_EQ(run(text.fileName(), gif), false);

    // A sound file: a movie without a video track.
    QFile wave(folder_.filePath(QStringLiteral("sound.wav")));
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    // The length is passed because the header contains zero bytes, which would end a C string. The
    // literal is split before "data" because its first letters are hex digits and would be read as
    // part of the escape before them.
    QByteArray header("RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00"
                      "\x02\x00\x10\x00" "data\x08\x00\x00\x00",
                      44);
    wave.write(header + QByteArray(8, '\0'));
    wave.close();
    EXPECT_EQ(run(wave.fileName(), gif), false);

    EXPECT_EQ(run(writeMovie(0, QStringLiteral("empty.mp4")), gif), false) << "zero-length movie";
    // From here the movie is good and the arguments are at fault: these paces and the cap of 0 are
    // values for which gifSampleTimes gives no times.
    EXPECT_EQ(run(movie, gif, 0), false);
    EXPECT_EQ(run(movie, gif, NaN), false);
    EXPECT_EQ(run(movie, gif, INF), false);
    EXPECT_EQ(run(movie, gif, 10, 0), false);
    EXPECT_EQ(run(movie, folder_.filePath(QStringLiteral("no/such/folder/out.gif"))), false);
    EXPECT_FALSE(QFile::exists(gif));
    // Looks for ".gif" anywhere in the name, so a partial file with something added after the
    // extension is found as well.
    for (const QString& file : leftovers())
        EXPECT_FALSE(file.contains(QStringLiteral(".gif"))) << file.toStdString();
}

TEST_F(GifExportRunTest, ExistingFileIsReplacedOnlyWhenTheNewOneIsWhole) {
    const QString movie = writeMovie(6);
    const QString gif = folder_.filePath(QStringLiteral("movie.gif"));
    QFile old(gif);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The export fails on its source while the target already exists; the old file must come
    // through unchanged.
    EXPECT_EQ(run(folder_.filePath(QStringLiteral("missing.mp4")), gif), false);
    QFile kept(gif);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

} // namespace
