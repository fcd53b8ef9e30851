// Damaged copies of a real index, of every kind of damage: each opens, has what still
// reads brought back, and closes, within bounds that only a hang can miss. The long run
// over thousands of copies is TextIndexMutationBench.
#include "platform/SqliteTextIndex.h"
#include "platform/TextIndexMutation.h"
#include "platform/TextIndexQueries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int ROWS = 2000;

const QByteArray& captureIndex() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        return textindex::writeCaptureIndex(dir.filePath(QStringLiteral("TextIndex.sqlite")), ROWS);
    }();
    return bytes;
}

// Copies on which the salvage's earlier rule (the next id one past the last row read,
// whatever it was) never ended: kept, with a run of other seeds besides.
const std::uint64_t KEPT[] = {72, 104, 184, 1789, 1866, 1945, 3598};

TEST(SqliteTextIndexMutation, EveryDamagedCopyOpensSalvagesAndClosesInTime) {
    ASSERT_GT(captureIndex().size(), 100 * 4096);
    std::vector<std::uint64_t> seeds(std::begin(KEPT), std::end(KEPT));
    for (std::uint64_t seed = 1; seed <= 24; ++seed)
        seeds.push_back(seed * 1000003);
    for (const std::uint64_t seed : seeds) {
        SCOPED_TRACE(seed);
        QTemporaryDir dir;
        const QByteArray damaged = textindex::damagedCopy(captureIndex(), seed);
        const auto copy = [&](const QString& name) {
            QDir(dir.path()).mkdir(name);
            const QString file = dir.filePath(name + QStringLiteral("/TextIndex.sqlite"));
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged);
            return file;
        };
        auto index = std::make_unique<SqliteTextIndex>(copy(QStringLiteral("whole")), textindex::lowerCase);
        EXPECT_TRUE(index->waitForBackgroundWork(60'000)) << "the open and salvage went on";
        // Whatever came back, the index answers and takes new entries.
        index->setText(QStringLiteral("/new.png"), QStringLiteral("Fresh capture"));
        EXPECT_EQ(textindex::pathsContaining(*index, QStringLiteral("fresh")),
                  QStringList{QStringLiteral("/new.png")});
        QElapsedTimer timer;
        timer.start();
        index.reset();
        EXPECT_LT(timer.elapsed(), 10'000) << "closing hung";

        // Closed mid-way through its open, check or salvage.
        index = std::make_unique<SqliteTextIndex>(copy(QStringLiteral("cut")), textindex::lowerCase);
        QThread::msleep(seed % 40);
        timer.restart();
        index.reset();
        EXPECT_LT(timer.elapsed(), 10'000) << "closing mid-way hung";
    }
}

} // namespace
