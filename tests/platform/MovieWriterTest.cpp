#include "platform/MovieWriter.h"

#include "platform/MovieFrameReader.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr int TICKS_PER_FRAME = MovieWriter::TICKS_PER_SECOND / 30;

int largestChannelDifference(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour of the middle of `area` in `image`.
QColor middle(const QImage& image, const QRect& area) {
    return image.pixelColor(area.center());
}

// What the H.264 stream of an MPEG-4 file at `path` holds, read from the file as it is:
// its pictures and how many of them are key frames (IDR pictures). The samples are NAL
// units behind four-byte lengths in the file's mdat boxes; a picture's first slice is the
// one whose first macroblock is 0, the first bit after the unit's header.
struct StreamCount {
    int pictures = 0;
    int keyFrames = 0;
};
StreamCount countPictures(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    auto read32 = [&](qsizetype at) {
        return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
               quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
    };
    StreamCount count;
    for (qsizetype box = 0; box + 8 <= bytes.size();) {
        qint64 size = read32(box);
        qsizetype header = 8;
        if (size == 1 && box + 16 <= bytes.size()) {
            size = qint64(read32(box + 8)) << 32 | read32(box + 12);
            header = 16;
        }
        if (size == 0) size = bytes.size() - box; // to the end of the file
        if (size < header || box + size > bytes.size()) break; // a box not yet whole
        if (bytes.mid(box + 4, 4) == "mdat") {
            for (qsizetype unit = box + header; unit + 6 <= box + size;) {
                const qsizetype length = read32(unit);
                const int type = uchar(bytes[unit + 4]) & 0x1f;
                const bool firstSlice = uchar(bytes[unit + 5]) & 0x80;
                if ((type == 1 || type == 5) && firstSlice) {
                    ++count.pictures;
                    if (type == 5) ++count.keyFrames;
                }
                unit += 4 + length;
            }
        }
        box += size;
    }
    return count;
}

class MovieWriterTest : public ::testing::Test {
  protected:
    QString path() const { return folder_.filePath(QStringLiteral("movie.mp4")); }

    // The frames at each whole frame time, read back.
    std::vector<QImage> readBack(int count, QThreadPool* pool = nullptr) const {
        auto reader = openMovieFrameReader(path());
        EXPECT_TRUE(reader);
        if (!reader) return {};
        std::vector<double> times;
        for (int i = 0; i < count; ++i)
            times.push_back((i + 0.5) / 30);
        return reader->framesAt(times, pool);
    }

    QTemporaryDir folder_;
};

// Flat colours go in as RGB, through BT.709 limited-range 4:2:0 and H.264, and come back
// as RGB: a wrong coefficient, range or channel order shows as a large difference.
TEST_F(MovieWriterTest, ColoursComeBackThroughTheMovie) {
    const QColor colours[] = {Qt::black, Qt::white, QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                              QColor(128, 128, 128), QColor(230, 180, 150), QColor(20, 60, 110)};
    const int count = int(std::size(colours));
    auto writer = createMovieWriter(path(), QSize(64, 48));
    ASSERT_TRUE(writer);
    QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < count; ++i) {
        frame.fill(colours[i]);
        ASSERT_TRUE(writer->append(frame, qint64(i) * TICKS_PER_FRAME));
    }
    ASSERT_TRUE(writer->finish()) << writer->error().toStdString();

    const auto frames = readBack(count);
    ASSERT_EQ(int(frames.size()), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(frames[i].format(), QImage::Format_RGBA8888);
        EXPECT_LE(largestChannelDifference(frames[i].pixelColor(32, 24), colours[i]), 4)
            << "colour " << i << " came back as " << frames[i].pixelColor(32, 24).name().toStdString();
    }

    // The same pictures converted on a pool's threads, and by a job already on a pool of one
    // thread, which has none to spare and converts them all itself.
    QThreadPool four;
    four.setMaxThreadCount(4);
    EXPECT_EQ(readBack(count, &four), frames);
    QThreadPool one;
    one.setMaxThreadCount(1);
    std::vector<QImage> alone;
    one.start([&] { alone = readBack(count, &one); });
    ASSERT_TRUE(one.waitForDone(30000));
    EXPECT_EQ(alone, frames);
}

// Each frame changes only one area, told to the writer, which converts only what changed
// since each of its pictures was last filled. Areas move and have odd corners, and there
// are more frames than pictures, so a picture reused while holding an older frame shows.
TEST_F(MovieWriterTest, FramesChangedInPartsAreWholeInTheMovie) {
    const QSize size(96, 64);
    const QRect areas[] = {QRect(8, 8, 16, 16), QRect(41, 9, 15, 13), QRect(70, 35, 17, 19)};
    const QColor palette[] = {QColor(230, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220), QColor(240, 230, 30),
                              QColor(240, 240, 240), QColor(120, 30, 160)};
    const int count = 12;
    std::vector<std::array<QColor, 3>> expected; // per frame, the colour of each area

    auto writer = createMovieWriter(path(), size);
    ASSERT_TRUE(writer);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(40, 40, 40));
    std::array<QColor, 3> current = {QColor(40, 40, 40), QColor(40, 40, 40), QColor(40, 40, 40)};
    ASSERT_TRUE(writer->append(frame, 0));
    expected.push_back(current);
    for (int i = 1; i < count; ++i) {
        const int which = i % 3;
        current[which] = palette[i % std::size(palette)];
        QPainter(&frame).fillRect(areas[which], current[which]);
        ASSERT_TRUE(writer->appendChanged(frame, qint64(i) * TICKS_PER_FRAME, areas[which]));
        expected.push_back(current);
    }
    ASSERT_TRUE(writer->finish()) << writer->error().toStdString();

    const auto frames = readBack(count);
    ASSERT_EQ(int(frames.size()), count);
    // Small saturated areas lose some colour in the encoder: each area must show the
    // colour it was given in that frame, nearer to it than to any other colour used.
    std::vector<QColor> used(std::begin(palette), std::end(palette));
    used.push_back(QColor(40, 40, 40));
    auto nearest = [&](const QColor& colour) {
        return *std::min_element(used.begin(), used.end(), [&](const QColor& a, const QColor& b) {
            return largestChannelDifference(a, colour) < largestChannelDifference(b, colour);
        });
    };
    for (int i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(nearest(middle(frames[i], areas[a])), expected[i][a]) << "frame " << i << ", area " << a;
        EXPECT_LE(largestChannelDifference(frames[i].pixelColor(60, 56), QColor(40, 40, 40)), 4) << "frame " << i;
    }
}

// What a writer that dies leaves: the file as it is while the writer is still open. Each
// frame reaches it soon after it was given, even when no more frames follow to close
// its fragment, and each at its own time, also after a pause in the frames.
TEST_F(MovieWriterTest, FramesReachTheOpenFileAtTheirTimesWithoutWaitingForMore) {
    auto writer = createMovieWriter(path(), QSize(64, 48));
    ASSERT_TRUE(writer);
    QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> given;
    auto inFile = [&] {
        const auto facts = readMovieFacts(path());
        return facts ? facts->frameTimes : std::vector<double>();
    };
    // Within a second of each other, so that no key frame starts a fragment of its own.
    for (const std::vector<int>& frames : {std::vector<int>{0, 1, 2}, std::vector<int>{20, 21}}) {
        for (int number : frames) {
            frame.fill(QColor::fromHsv(number * 5, 200, 220));
            ASSERT_TRUE(writer->append(frame, qint64(number) * TICKS_PER_FRAME));
            given.push_back(number / 30.0);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return inFile().size() == given.size(); }, 5000))
            << inFile().size() << " of " << given.size() << " frames in the file";
        const auto times = inFile();
        for (size_t i = 0; i < given.size(); ++i)
            EXPECT_NEAR(times[i], given[i], 1e-6) << "frame " << i;
    }
    ASSERT_TRUE(writer->finish()) << writer->error().toStdString();
    const auto times = inFile();
    ASSERT_EQ(times.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_NEAR(times[i], given[i], 1e-6) << "frame " << i << ", finished";
}

// Frames that keep coming ten a second, as from a busy machine, each reach the open file
// without the writer starting its encoder over (a new key frame, several times the bytes
// of a frame that only moves a box); once they stop, the last ones still reach it.
TEST_F(MovieWriterTest, FramesComingTenASecondNeedNoKeyFramesOfTheirOwn) {
    const QSize size(320, 240);
    auto writer = createMovieWriter(path(), size);
    ASSERT_TRUE(writer);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    constexpr int FRAMES = 30, RATE = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 1000 / RATE));
        frame.fill(QColor(235, 235, 240));
        QPainter(&frame).fillRect(20 + i * 6, 100, 40, 30, QColor(40, 90, 200));
        ASSERT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / RATE));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return countPictures(path()).pictures == FRAMES; }, 10000))
        << countPictures(path()).pictures << " of " << FRAMES << " frames in the open file";
    EXPECT_EQ(countPictures(path()).keyFrames, 1);
    ASSERT_TRUE(writer->finish()) << writer->error().toStdString();
    const StreamCount finished = countPictures(path());
    EXPECT_EQ(finished.pictures, FRAMES);
    EXPECT_EQ(finished.keyFrames, 1);
    const auto facts = readMovieFacts(path());
    ASSERT_TRUE(facts);
    ASSERT_EQ(facts->frameTimes.size(), size_t(FRAMES));
    for (int i = 0; i < FRAMES; ++i)
        EXPECT_NEAR(facts->frameTimes[i], double(i) / RATE, 1e-6) << "frame " << i;
}

// A page that rests for six seconds costs about what it costs for one: the writer spends
// no key frame on every second of it. Fine noise makes a key frame dear.
TEST_F(MovieWriterTest, ARestingPageCostsLittleMoreForSixSecondsThanForOne) {
    QImage page(320, 240, QImage::Format_ARGB32_Premultiplied);
    std::srand(7);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
    auto bytesFor = [&](int frames) {
        auto writer = createMovieWriter(path(), page.size());
        EXPECT_TRUE(writer);
        for (int i = 0; i < frames; ++i)
            EXPECT_TRUE(writer->append(page, qint64(i) * TICKS_PER_FRAME));
        EXPECT_TRUE(writer->finish()) << writer->error().toStdString();
        return QFileInfo(path()).size();
    };
    const qint64 oneSecond = bytesFor(30);
    const qint64 sixSeconds = bytesFor(180);
    EXPECT_LT(sixSeconds, oneSecond * 3 / 2) << oneSecond << " bytes for one second";
    ASSERT_EQ(readBack(180).size(), 180u);
}

TEST_F(MovieWriterTest, FrameOfAnotherSizeIsRefused) {
    auto writer = createMovieWriter(path(), QSize(64, 48));
    ASSERT_TRUE(writer);
    QImage wrong(32, 48, QImage::Format_ARGB32_Premultiplied);
    wrong.fill(Qt::red);
    EXPECT_FALSE(writer->append(wrong, 0));
    EXPECT_FALSE(writer->error().isEmpty());
    EXPECT_FALSE(writer->finish());
}

} // namespace
