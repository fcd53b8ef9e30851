#include "platform/MovieFrameReader.h"

#include "TestSupport.h"
#include "motion/MovieMutations.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The last video's path may name a FIFO by the time it is exported: it is refused as an
// unreadable movie, without waiting for a writer.
TEST(MovieFrameReader, RefusesAFifoWithoutWaitingForAWriter) {
    QTemporaryDir dir;
    const testsupport::Fifo fifo(dir.filePath(QStringLiteral("Framed Video.mp4")));
    ASSERT_TRUE(fifo.made());
    MovieFrameReader::OpenError error{};
    std::unique_ptr<MovieFrameReader> reader;
    EXPECT_TRUE(testsupport::endsPromptly(fifo, [&] { reader = openMovieFrameReader(fifo.path(), &error); }));
    EXPECT_FALSE(reader);
    EXPECT_EQ(error, MovieFrameReader::OpenError::unreadable);

    std::optional<MovieFacts> facts;
    EXPECT_TRUE(testsupport::endsPromptly(fifo, [&] { facts = readMovieFacts(fifo.path()); }));
    EXPECT_FALSE(facts);
}

// A movie of 2 s whose last two fragments are damaged, the last one stated to start 2^62
// ticks on: the sampling asks for times without end, as a caller sampling by the stated
// length would, and must end all the same, with the frames before the damage.
class SamplingOfADamagedMovie : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("damaged.mp4"));
        ASSERT_TRUE(moviemutations::writeNumberedMovie(path_, 60));
        QByteArray bytes = moviemutations::readAll(path_);
        const std::vector<qsizetype> starts = moviemutations::boxesOf(bytes, "tfdt");
        ASSERT_GE(starts.size(), 4u);
        moviemutations::scrambleFragment(bytes, starts[starts.size() - 2]);
        moviemutations::scrambleFragment(bytes, starts.back());
        moviemutations::putNumber(bytes, starts.back() + 4, quint64(1) << 62, bytes[starts.back()] == 1);
        ASSERT_TRUE(moviemutations::writeAll(path_, bytes));
    }

    // Every tenth of a second, for ever but for a guard that ends a sampling gone astray;
    // counts the times asked for.
    MovieFrameReader::SampleTimes everyTenth() {
        return [this](size_t k) -> std::optional<MediaTime> {
            if (++asked_ > 100'000) return std::nullopt;
            return MediaTime{qint64(k) * 60, 600};
        };
    }

    QTemporaryDir dir_;
    QString path_;
    size_t asked_ = 0;
};

TEST_F(SamplingOfADamagedMovie, EndsWithTheFramesWhateverTimesTheFileStates) {
    auto reader = openMovieFrameReader(path_);
    ASSERT_TRUE(reader);
    const std::vector<QImage> frames = reader->framesAt(everyTenth(), 1000);
    ASSERT_GE(frames.size(), 14u);
    ASSERT_LE(frames.size(), 18u) << "the frames before the damaged fragments, each at most a quarter second";
    for (size_t k = 0; k < frames.size(); ++k)
        EXPECT_EQ(moviemutations::numberShown(frames[k]).value_or(-1), int(3 * k)) << "sample " << k;
    EXPECT_LT(asked_, 200u) << "the times across the leap are asked for one by one";
}

TEST_F(SamplingOfADamagedMovie, StopsWhenTold) {
    size_t stopAfter = 5;
    auto reader = openMovieFrameReader(path_, nullptr, [&] { return asked_ >= stopAfter; });
    ASSERT_TRUE(reader);
    const std::vector<QImage> frames = reader->framesAt(everyTenth(), 1000);
    EXPECT_LE(frames.size(), stopAfter);
    EXPECT_EQ(asked_, stopAfter);
    stopAfter = 0;
    EXPECT_FALSE(openMovieFrameReader(path_, nullptr, [] { return true; })) << "the open itself stops";
}

} // namespace
