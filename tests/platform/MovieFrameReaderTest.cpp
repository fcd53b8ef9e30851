#include "platform/MovieFrameReader.h"

#include "TestSupport.h"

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

} // namespace
