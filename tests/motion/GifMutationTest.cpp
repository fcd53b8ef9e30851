// Damaged copies of movies the app wrote: every export ends, its completion called
// exactly once, and a GIF written holds only recorded frames. A few damages found to
// hang or mislead the export are kept by name; the rest are made from fixed seeds.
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
        const QString movie = folder_->filePath(QStringLiteral("original.mp4"));
        ASSERT_TRUE(writeNumberedMovie(movie, 165)); // 5.5 s
        *original_ = readAll(movie);
        ASSERT_FALSE(original_->isEmpty());
    }
    static void TearDownTestSuite() {
        delete original_;
        delete folder_;
    }

    // Exports `bytes` as a movie; fails unless the completion comes once within 30 s and
    // a GIF written shows only recorded frames.
    void exportsAndEnds(const QByteArray& bytes, const QString& what) {
        SCOPED_TRACE(what.toStdString());
        const QString movie = folder_->filePath(QStringLiteral("damaged.mp4"));
        const QString gif = folder_->filePath(QStringLiteral("damaged.gif"));
        QFile::remove(gif);
        ASSERT_TRUE(writeAll(movie, bytes));
        int completions = 0;
        std::optional<bool> written;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        exportGIF(
            movie, gif, 10, 60,
            [&](bool ok) {
                ++completions;
                written = ok;
            },
            nullptr, stop);
        const bool ended = QTest::qWaitFor([&] { return completions > 0; }, 30000);
        // An export that did not end is stopped, so the next copy gets its turn.
        stop->store(true);
        ASSERT_TRUE(ended) << "no completion within 30 s";
        QTest::qWait(20);
        ASSERT_EQ(completions, 1);
        if (!*written) {
            EXPECT_FALSE(QFile::exists(gif));
            return;
        }
        QImageReader reader(gif);
        ASSERT_GE(reader.imageCount(), 1);
        ASSERT_LE(reader.imageCount(), 60);
        for (int k = 0; k < reader.imageCount(); ++k) {
            const std::optional<int> shown = numberShown(reader.read().convertToFormat(QImage::Format_RGB32));
            // A damaged frame's time may be changed, its picture not.
            ASSERT_TRUE(shown) << "GIF frame " << k << " is no recorded frame";
            EXPECT_LT(*shown, 165) << "GIF frame " << k;
        }
    }

    static QTemporaryDir* folder_;
    static QByteArray* original_;
};

QTemporaryDir* GifOfAMutatedMovie::folder_ = nullptr;
QByteArray* GifOfAMutatedMovie::original_ = nullptr;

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
        exportsAndEnds(bytes, QString::fromUtf8(row.name));
    }
}

TEST_F(GifOfAMutatedMovie, DamagedCopiesFromFixedSeeds) {
    for (quint64 seed = 1; seed <= 48; ++seed) {
        QString what;
        const QByteArray bytes = mutate(*original_, seed, &what);
        exportsAndEnds(bytes, QStringLiteral("seed %1: %2").arg(seed).arg(what));
    }
}

} // namespace
