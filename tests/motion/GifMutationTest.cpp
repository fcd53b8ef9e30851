// Damaged copies of movies the app wrote: every export ends, its completion called
// exactly once, with a GIF of at most 60 frames or none. A few damages found to hang or
// mislead the export are kept: made again by what they do to the boxes (a GIF written
// then holds only recorded frames), or by the seed of the long run that found them; the
// rest are made from fixed seeds.
#include "motion/GifExport.h"

#include "MovieMutations.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace moviemutations;

class GifOfAMutatedMovie : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        original_ = new QByteArray;
        long_ = new QByteArray;
        const QString movie = folder_->filePath(QStringLiteral("original.mp4"));
        ASSERT_TRUE(writeNumberedMovie(movie, 165)); // 5.5 s
        *original_ = readAll(movie);
        ASSERT_TRUE(writeNumberedMovie(movie, LONG_FRAMES)); // 9 s
        *long_ = readAll(movie);
        ASSERT_FALSE(original_->isEmpty() || long_->isEmpty());
    }
    static void TearDownTestSuite() {
        delete original_;
        delete long_;
        delete folder_;
    }

    // What is asked of a GIF written from a damaged copy: no more than 60 frames, or also
    // that each shows a recorded frame. A copy whose damage the decoder cannot see (a
    // sample table that drops frames without a trace, and the frames made from them) may
    // give wrong pictures.
    enum class Pictures { any, recorded };

    // Exports `bytes` as a movie; fails unless the completion comes once within 30 s and
    // the GIF written, if any, is as `pictures` asks.
    void exportsAndEnds(const QByteArray& bytes, const QString& what, Pictures pictures, int frames = 165) {
        SCOPED_TRACE(what.toStdString());
        const QString movie = folder_->filePath(QStringLiteral("damaged.mp4"));
        const QString gif = folder_->filePath(QStringLiteral("damaged.gif"));
        QFile::remove(gif);
        ASSERT_TRUE(writeAll(movie, bytes));
        // Held by the completion too, which may come after a failed wait.
        auto completions = std::make_shared<int>(0);
        auto written = std::make_shared<bool>(false);
        auto stop = std::make_shared<std::atomic<bool>>(false);
        exportGIF(
            movie, gif, 10, 60,
            [completions, written](bool ok) {
                ++*completions;
                *written = ok;
            },
            nullptr, stop);
        const bool ended = QTest::qWaitFor([&] { return *completions > 0; }, 30000);
        // An export that did not end is stopped, so the next copy gets its turn.
        stop->store(true);
        ASSERT_TRUE(ended) << "no completion within 30 s";
        QTest::qWait(20);
        ASSERT_EQ(*completions, 1);
        if (!*written) {
            EXPECT_FALSE(QFile::exists(gif));
            return;
        }
        QImageReader reader(gif);
        ASSERT_GE(reader.imageCount(), 1);
        ASSERT_LE(reader.imageCount(), 60);
        if (pictures == Pictures::any) return;
        for (int k = 0; k < reader.imageCount(); ++k) {
            const std::optional<int> shown = numberShown(reader.read().convertToFormat(QImage::Format_RGB32));
            // A damaged frame's time may be changed, its picture not.
            ASSERT_TRUE(shown) << "GIF frame " << k << " is no recorded frame";
            EXPECT_LT(*shown, frames) << "GIF frame " << k;
        }
    }

    static constexpr int LONG_FRAMES = 270;
    static QTemporaryDir* folder_;
    static QByteArray* original_; // 5.5 s
    static QByteArray* long_;     // 9 s
};

QTemporaryDir* GifOfAMutatedMovie::folder_ = nullptr;
QByteArray* GifOfAMutatedMovie::original_ = nullptr;
QByteArray* GifOfAMutatedMovie::long_ = nullptr;

// Damages found to hang or mislead the export, each made again by what it does to the
// boxes, so it holds for any bytes the encoder gives.
TEST_F(GifOfAMutatedMovie, KeptReproducers) {
    struct Row {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    auto setDurations = [](QByteArray& bytes, const char* box, quint64 value) {
        for (const Field& field : durationFields(bytes))
            if (std::strcmp(field.box, box) == 0) putNumber(bytes, field.at, value, field.wide);
    };
    auto scrambleLastFrames = [&](QByteArray& bytes) {
        scrambleFragment(bytes, boxesOf(bytes, "tfdt").back());
    };
    const std::vector<Row> rows = {
        {"the media's time scale 1 s and length 2^32 - 1 s, the last frames damaged",
         [&](QByteArray& bytes) {
             setDurations(bytes, "mdhd", 0xFFFFFFFF);
             const qsizetype header = bytes.indexOf("mdhd") + 4;
             putNumber(bytes, header + (bytes[header] == 1 ? 20 : 12), 1, false);
             scrambleLastFrames(bytes);
         }},
        {"every header's length 2^32 - 1, the last frames damaged",
         [&](QByteArray& bytes) {
             for (const char* box : {"mvhd", "mdhd", "tkhd"})
                 setDurations(bytes, box, 0xFFFFFFFF);
             scrambleLastFrames(bytes);
         }},
        {"the last fragment 2^62 ticks on, its frames and the ones before damaged",
         [&](QByteArray& bytes) {
             const std::vector<qsizetype> starts = boxesOf(bytes, "tfdt");
             ASSERT_GE(starts.size(), 2u);
             scrambleFragment(bytes, starts[starts.size() - 2]);
             scrambleFragment(bytes, starts.back());
             putNumber(bytes, starts.back() + 4, quint64(1) << 62, bytes[starts.back()] == 1);
         }},
        {"a fragment in the middle 2^62 ticks on, it and the one before damaged",
         [&](QByteArray& bytes) {
             const std::vector<qsizetype> starts = boxesOf(bytes, "tfdt");
             ASSERT_GE(starts.size(), 4u);
             const size_t middle = starts.size() / 2;
             scrambleFragment(bytes, starts[middle - 1]);
             scrambleFragment(bytes, starts[middle]);
             putNumber(bytes, starts[middle] + 4, quint64(1) << 62, bytes[starts[middle]] == 1);
         }},
        {"every frame's length overwritten with 2^32 - 1",
         [&](QByteArray& bytes) {
             for (const Field& field : sampleTimeFields(bytes))
                 putNumber(bytes, field.at, 0xFFFFFFFF, field.wide);
         }},
        {"cut inside the last fragment",
         [&](QByteArray& bytes) { bytes.truncate(bytes.lastIndexOf("mdat") + 40); }},
    };
    for (const Row& row : rows) {
        QByteArray bytes = *original_;
        row.damage(bytes);
        exportsAndEnds(bytes, QString::fromUtf8(row.name), Pictures::recorded);
    }
}

// Copies from the long run whose exports never ended before the sampling stopped with the
// movie's frames. The same seed damages the same bytes as long as the encoder writes the
// same movie; with another encoder they are damaged copies like the rest.
TEST_F(GifOfAMutatedMovie, SeedsThatHungTheExport) {
    struct Row {
        bool longMovie;
        quint64 seed;
    };
    // A fragment stated to start 2^61.9 ticks on and the file cut; a fragment's start set to
    // 2^31 - 1 ticks and bytes flipped; bytes flipped only.
    const Row rows[] = {{true, 1671}, {false, 2590}, {false, 2594}};
    for (const Row& row : rows) {
        QString what;
        const QByteArray bytes = mutate(row.longMovie ? *long_ : *original_, row.seed, &what);
        exportsAndEnds(bytes, QStringLiteral("seed %1: %2").arg(row.seed).arg(what), Pictures::any,
                       row.longMovie ? LONG_FRAMES : 165);
    }
}

TEST_F(GifOfAMutatedMovie, DamagedCopiesFromFixedSeeds) {
    for (quint64 seed = 1; seed <= 48; ++seed) {
        QString what;
        const QByteArray bytes = mutate(*original_, seed, &what);
        exportsAndEnds(bytes, QStringLiteral("seed %1: %2").arg(seed).arg(what), Pictures::any);
    }
}

} // namespace
