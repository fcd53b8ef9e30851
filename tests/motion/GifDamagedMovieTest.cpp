// Damaged movies: the frames that cannot be decoded, or that the decoder can only patch
// up, are passed over and the GIF goes on with the frames after them; the export ends
// with the movie's frames, whatever length the file states.
#include "motion/GifExport.h"

#include "MovieMutations.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace moviemutations;

void writeMovie(const QString& path, int frames) {
    ASSERT_TRUE(writeNumberedMovie(path, frames));
}

quint64 number(const QByteArray& bytes, qsizetype at, bool wide) {
    return wide ? qFromBigEndian<quint64>(bytes.constData() + at)
                : quint64(qFromBigEndian<quint32>(bytes.constData() + at));
}

// How the frames of a fragment are damaged.
enum class Damage {
    scrambled, // every byte: the decoder refuses the frames
    tails,     // the last part of each frame: the decoder reads its start and patches up the rest
};

// Damages the frames of the movie's fragments that start from `from` to before `to`
// seconds, the boxes left whole, so the container still reads. Our movies are
// fragmented: each fragment's header gives its start (in the track's time scale), its
// frames' sizes and where the first begins, counted from the fragment's start. Gives
// the number of frames damaged.
int damage(const QString& path, double from, double to, Damage how = Damage::scrambled) {
    QByteArray bytes = readAll(path);
    // The track header: version, flags, two dates (4 or 8 bytes each), then the time scale.
    const qsizetype header = bytes.indexOf("mdhd");
    if (header <= 0) return 0;
    const bool longDates = bytes[header + 4] == 1;
    const double timescale = double(number(bytes, header + 8 + (longDates ? 16 : 8), false));
    if (timescale <= 0) return 0;
    int damaged = 0;
    for (qsizetype at = bytes.indexOf("tfdt"); at >= 0; at = bytes.indexOf("tfdt", at + 4)) {
        const double start = double(number(bytes, at + 8, bytes[at + 4] == 1)) / timescale;
        if (start < from || start >= to) continue;
        const qsizetype fragment = bytes.lastIndexOf("moof", at) - 4;
        const qsizetype run = bytes.indexOf("trun", at);
        const quint32 flags = quint32(number(bytes, run + 4, false)) & 0xFFFFFF;
        if (fragment < 0 || run < 0 || !(flags & 0x1) || !(flags & 0x200)) return 0;
        const auto count = int(number(bytes, run + 8, false));
        qsizetype frame = fragment + qsizetype(number(bytes, run + 12, false));
        qsizetype entry = run + 16 + (flags & 0x4 ? 4 : 0);
        const int entrySize =
            4 * (((flags >> 8) & 1) + ((flags >> 9) & 1) + ((flags >> 10) & 1) + ((flags >> 11) & 1));
        for (int i = 0; i < count; ++i, entry += entrySize) {
            const auto size = qsizetype(number(bytes, entry + (flags & 0x100 ? 4 : 0), false));
            const qsizetype first = how == Damage::scrambled ? frame : frame + size * 6 / 10;
            const qsizetype last = how == Damage::scrambled ? frame + size : frame + size * 9 / 10;
            for (qsizetype b = first; b < last && b < bytes.size(); ++b)
                bytes[b] = char(bytes[b] ^ 0x5A);
            frame += size;
            ++damaged;
        }
    }
    return writeAll(path, bytes) ? damaged : 0;
}

// Overwrites the fields of `box` that state a length: the duration of a movie, track or
// media header, the start of a fragment (the first, or with `last` the last of them).
void stateLength(const QString& path, const char* box, quint64 length, bool last = false) {
    QByteArray bytes = readAll(path);
    std::vector<Field> fields;
    for (const Field& field : durationFields(bytes))
        if (std::strcmp(field.box, box) == 0) fields.push_back(field);
    ASSERT_FALSE(fields.empty()) << box;
    if (last) fields.erase(fields.begin(), fields.end() - 1);
    for (const Field& field : fields)
        putNumber(bytes, field.at, length, field.wide);
    ASSERT_TRUE(writeAll(path, bytes));
}

// Runs the export as the app does and waits for its completion, at most 30 s; the
// completions counted a while longer, so a second one would show.
struct Export {
    std::optional<bool> written;
    int completions = 0;
};
Export runExport(const QString& movie, const QString& gif, GifExportStop stop = nullptr) {
    // Held by the completion too, which may come after a failed wait.
    auto result = std::make_shared<Export>();
    exportGIF(
        movie, gif, 10, 60,
        [result](bool ok) {
            result->written = ok;
            ++result->completions;
        },
        nullptr, stop);
    if (QTest::qWaitFor([&] { return result->completions > 0; }, 30000)) QTest::qWait(50);
    return *result;
}

// The numbers the GIF's frames show; -1 for a frame that is none of the recorded ones.
std::vector<int> numbersIn(const QString& gif) {
    QImageReader reader(gif);
    std::vector<int> shown;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        shown.push_back(numberShown(frame.convertToFormat(QImage::Format_RGB32)).value_or(-1));
    return shown;
}

std::string listed(const std::vector<int>& numbers) {
    QStringList all;
    for (int n : numbers)
        all << QString::number(n);
    return all.join(' ').toStdString();
}

TEST(GifOfADamagedMovie, PassesOverTheDamagedFramesAndGoesOn) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("damaged.mp4");
    writeMovie(movie, 9 * 30);
    // Fragments last at most a quarter of a second: the frames from 3.25 to 3.5 s at
    // least are damaged.
    ASSERT_GE(damage(movie, 3.0, 3.5), 2);

    const QString gif = folder.filePath("damaged.gif");
    const Export run = runExport(movie, gif);
    ASSERT_EQ(run.completions, 1);
    ASSERT_EQ(run.written, true);

    const std::vector<int> shown = numbersIn(gif);
    ASSERT_EQ(shown.size(), 60u) << "maxFrames counts only the frames obtained";
    SCOPED_TRACE(listed(shown));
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

// Frames the decoder could read only in part come out patched up from the frame before;
// they are not what was recorded at their time and stay out of the GIF.
TEST(GifOfADamagedMovie, LeavesOutFramesTheDecoderPatchedUp) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("patched.mp4");
    writeMovie(movie, 6 * 30);
    ASSERT_GE(damage(movie, 2.0, 3.5, Damage::tails), 10);

    const QString gif = folder.filePath("patched.gif");
    const Export run = runExport(movie, gif);
    ASSERT_EQ(run.completions, 1);
    ASSERT_EQ(run.written, true);
    const std::vector<int> shown = numbersIn(gif);
    SCOPED_TRACE(listed(shown));
    // Each frame is the recorded frame of a sample's time (sample k: frame 3k), in time
    // order: never a patched-up picture, nor the one before it shown again.
    ASSERT_FALSE(shown.empty());
    for (size_t k = 0; k < shown.size(); ++k) {
        EXPECT_GE(shown[k], 0) << "GIF frame " << k << " is no recorded frame";
        EXPECT_EQ(shown[k] % 3, 0) << "GIF frame " << k << " is not the frame of its time";
        if (k > 0) {
            EXPECT_GT(shown[k], shown[k - 1]) << "GIF frame " << k << " repeats the one before";
        }
    }
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 3 * 59) << "the frames after the damage are all there";
}

// A file stating a length of years, its last frames damaged or not: the export ends with
// the movie's frames instead of sampling the length the file states.
TEST(GifOfADamagedMovie, EndsWithTheFramesWhateverLengthTheFileStates) {
    struct Row {
        const char* name;
        std::function<void(const QString&)> damage;
        size_t fewest, most; // GIF frames, each the frame of its time
    };
    const Row rows[] = {
        {"the media header's length 2^32 - 1 ticks, every frame whole",
         [](const QString& movie) { stateLength(movie, "mdhd", 0xFFFFFFFF); }, 55, 55},
        {"the last fragment 2^62 ticks on, it and the one before damaged",
         [](const QString& movie) {
             EXPECT_GE(damage(movie, 5.0, 1e30), 2);
             stateLength(movie, "tfdt", quint64(1) << 62, true);
         },
         // Fragments last a quarter of a second at most: the damage starts at 5.0-5.25 s.
         50, 53},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString movie = folder.filePath("long.mp4");
        writeMovie(movie, 165); // 5.5 s
        row.damage(movie);
        const QString gif = folder.filePath("long.gif");
        const Export run = runExport(movie, gif);
        ASSERT_EQ(run.completions, 1) << "the export ends, its completion called once";
        ASSERT_EQ(run.written, true);
        const std::vector<int> shown = numbersIn(gif);
        SCOPED_TRACE(listed(shown));
        EXPECT_GE(shown.size(), row.fewest);
        EXPECT_LE(shown.size(), row.most) << "no frame past the last one, no damaged one";
        for (size_t k = 0; k < shown.size(); ++k)
            EXPECT_EQ(shown[k], 3 * int(k)) << "GIF frame " << k;
    }
}

// When the app quits, an export that has not ended stops: its completion comes once,
// false, and no file is left.
TEST(GifOfADamagedMovie, StopsWhenTold) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("movie.mp4");
    writeMovie(movie, 90);
    auto stop = std::make_shared<std::atomic<bool>>(true);
    const Export run = runExport(movie, folder.filePath("movie.gif"), stop);
    EXPECT_EQ(run.completions, 1);
    EXPECT_EQ(run.written, false);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"movie.mp4"});
}

} // namespace
