// A movie with a damaged stretch in the middle still exports whole: the frames that cannot
// be decoded are passed over and the GIF goes on with the frames after them.
#include "motion/GifExport.h"

#include "platform/MovieWriter.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

constexpr int BITS = 9;
constexpr int BAR = 8;

// A movie of `frames` frames at 30 a second, each carrying its number in black and white
// bars.
void writeNumberedMovie(const QString& path, int frames) {
    auto writer = createMovieWriter(path, QSize(BITS * BAR, 48));
    ASSERT_TRUE(writer);
    QImage frame(BITS * BAR, 48, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < frames; ++i) {
        for (int bit = 0; bit < BITS; ++bit)
            QPainter(&frame).fillRect(bit * BAR, 0, BAR, 48, (i >> bit) & 1 ? Qt::white : Qt::black);
        ASSERT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30));
    }
    ASSERT_TRUE(writer->finish());
}

int numberShown(const QImage& frame) {
    int number = 0;
    for (int bit = 0; bit < BITS; ++bit)
        number |= (qGray(frame.pixel(bit * BAR + BAR / 2, 24)) > 128 ? 1 : 0) << bit;
    return number;
}

// Scrambles the frames of the movie's fragments that start from `from` to before `to`
// seconds, the boxes left whole: the container still reads, the decoder refuses those
// frames. Our movies are fragmented: each fragment's header gives its start (in the
// track's time scale) and its frames follow in the next media data box.
void damage(const QString& path, double from, double to) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    auto number = [&](qsizetype at, bool wide) {
        return wide ? qFromBigEndian<quint64>(bytes.constData() + at)
                    : quint64(qFromBigEndian<quint32>(bytes.constData() + at));
    };
    // The track header: version, flags, two dates (4 or 8 bytes each), then the time scale.
    const qsizetype header = bytes.indexOf("mdhd");
    ASSERT_GT(header, 0);
    const bool longDates = bytes[header + 4] == 1;
    const double timescale = double(number(header + 8 + (longDates ? 16 : 8), false));
    ASSERT_GT(timescale, 0);
    int damaged = 0;
    for (qsizetype at = bytes.indexOf("tfdt"); at >= 0; at = bytes.indexOf("tfdt", at + 4)) {
        const double start = double(number(at + 8, bytes[at + 4] == 1)) / timescale;
        if (start < from || start >= to) continue;
        const qsizetype box = bytes.indexOf("mdat", at) - 4;
        ASSERT_GT(box, at);
        const auto size = qsizetype(number(box, false));
        for (qsizetype i = box + 8; i < box + size; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        ++damaged;
    }
    ASSERT_GE(damaged, 2);
    file.seek(0);
    file.write(bytes);
}

TEST(GifOfADamagedMovie, PassesOverTheDamagedFramesAndGoesOn) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("damaged.mp4");
    writeNumberedMovie(movie, 9 * 30);
    // Fragments last at most a quarter of a second: the frames from 3.25 to 3.5 s at
    // least are damaged.
    damage(movie, 3.0, 3.5);

    const QString gif = folder.filePath("damaged.gif");
    std::optional<bool> written;
    exportGIF(movie, gif, 10, 60, [&](bool ok) { written = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 30000));
    ASSERT_EQ(written, true);

    QImageReader reader(gif);
    ASSERT_EQ(reader.imageCount(), 60) << "maxFrames counts only the frames obtained";
    std::vector<int> shown;
    for (int k = 0; k < 60; ++k) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << k;
        shown.push_back(numberShown(frame));
    }
    QStringList all;
    for (int n : shown)
        all << QString::number(n);
    SCOPED_TRACE(all.join(' ').toStdString());
    // Up to the damage each frame is the movie's frame of its time.
    size_t intact = 0;
    while (intact < shown.size() && shown[intact] == 3 * int(intact))
        ++intact;
    EXPECT_GE(intact, 30u) << "undamaged up to 3 seconds";
    EXPECT_LE(intact, 33u) << "damaged frames are passed over, each still a step of the sampling";
    // From the next key frame on (one comes every second) the frames are whole again, a
    // tenth of a second apart, and go on past the first 6 seconds.
    for (size_t k = shown.size() - 12; k < shown.size(); ++k)
        EXPECT_EQ(shown[k], shown[k - 1] + 3) << "GIF frame " << k;
    EXPECT_GT(shown.back(), 3 * 59);
    EXPECT_LE(shown.back(), 9 * 30 - 1);
}

} // namespace
