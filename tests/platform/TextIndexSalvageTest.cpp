// Reading back a damaged index: every salvage ends, takes each row once with ids that
// only rise, and keeps no id outside 0 and the largest id, whatever the file answers.
#include "platform/TextIndexSalvage.h"

#include "platform/SqliteTextIndex.h"
#include "platform/TextIndexQueries.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace {

using Step = SalvageSource::Step;
constexpr qint64 LAST_ID = std::numeric_limits<qint64>::max();
constexpr qint64 DAMAGE = -1;

// A file's answers, made up: for a seek from an id, the run of ids it gives (then its
// end), or damage.
class FakeSource : public SalvageSource {
  public:
    // The ids a seek from `from` gives, in order, then the end; none stands for damage
    // there, and DAMAGE in a run for damage at that point of it.
    using Answer = std::function<std::optional<std::vector<qint64>>(qint64 from)>;
    explicit FakeSource(Answer answer)
        : answer_(std::move(answer)) {}

    Step seek(qint64 from, Row& row) override {
        ++seeks;
        run_ = answer_(from);
        at_ = 0;
        return give(row);
    }
    Step next(Row& row) override { return give(row); }

    int seeks = 0;
    std::vector<qint64> taken; // the ids handed, in order

  private:
    Step give(Row& row) {
        if (!run_) return Step::damaged;
        if (at_ >= run_->size()) return Step::end;
        if ((*run_)[at_] == DAMAGE) return Step::damaged;
        row.id = (*run_)[at_++];
        row.path = QStringLiteral("/shots/%1.png").arg(row.id);
        row.text = QStringLiteral("text %1").arg(row.id);
        taken.push_back(row.id);
        return Step::row;
    }

    Answer answer_;
    std::optional<std::vector<qint64>> run_;
    size_t at_ = 0;
};

// The ids from `from` of a file holding `ids` (sorted), as a sound B-tree answers.
std::vector<qint64> from(const std::vector<qint64>& ids, qint64 start) {
    std::vector<qint64> run;
    for (qint64 id : ids)
        if (id >= start) run.push_back(id);
    return run;
}

std::vector<qint64> range(qint64 first, qint64 last) {
    std::vector<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// The ids of `runs` together.
std::set<qint64> idsOf(std::initializer_list<std::vector<qint64>> runs) {
    std::set<qint64> ids;
    for (const std::vector<qint64>& run : runs)
        ids.insert(run.begin(), run.end());
    return ids;
}

// Runs a salvage to its end, a batch at a time, as the store does; the rows taken, by path.
QMap<QString, QString> salvageAll(SalvageSource& source, SalvagePlace& place, int& batches) {
    QMap<QString, QString> all;
    for (batches = 0; !place.finished && batches < 100'000; ++batches) {
        const qint64 before = place.next;
        QMap<QString, QString> rows;
        EXPECT_TRUE(readSalvageBatch(source, place, 100, rows));
        EXPECT_GE(place.next, before) << "where it got to went back";
        EXPECT_GE(place.next, 0);
        for (auto row = rows.cbegin(); row != rows.cend(); ++row)
            all.insert(row.key(), row.value());
    }
    return all;
}

TEST(TextIndexSalvage, EveryDamagedFileIsDoneWithInBoundedWork) {
    const std::vector<qint64> sound = range(1, 499);
    std::vector<qint64> withLast = sound;
    withLast.push_back(LAST_ID);
    struct Case {
        const char* name;
        FakeSource::Answer answer;
        std::set<qint64> expected; // the ids that must come back
    };
    const Case cases[] = {
        {"sound", [&](qint64 start) { return from(sound, start); }, {sound.begin(), sound.end()}},
        // After 237 the leaf's next page is an earlier one: 2, 3, … 237, 2, 3, … for ever.
        {"ids fall back after 237 and go round",
         [&](qint64 start) -> std::optional<std::vector<qint64>> {
             if (start > 237) return from(range(300, 499), start);
             std::vector<qint64> run = from(range(1, 237), start);
             for (int lap = 0; lap < 1000; ++lap)
                 for (qint64 id = 2; id <= 237; ++id)
                     run.push_back(id);
             return run;
         },
         idsOf({range(1, 237), range(300, 499)})},
        {"every seek lands on the same early rows",
         [](qint64) -> std::optional<std::vector<qint64>> { return range(2, 40); },
         {}},
        // Rows 1-99 and 4000-4100 read; every seek between them fails.
        {"a damaged stretch in the middle",
         [](qint64 start) -> std::optional<std::vector<qint64>> {
             if (start >= 100 && start < 4000) return std::nullopt;
             if (start >= 4000) return from(range(4000, 4100), start);
             std::vector<qint64> run = from(range(1, 99), start);
             run.push_back(DAMAGE);
             return run;
         },
         idsOf({range(1, 99), range(4000, 4100)})},
        // Probing past it goes up to the largest id without passing it.
        {"damaged from 250 to the largest id",
         [](qint64 start) -> std::optional<std::vector<qint64>> {
             if (start >= 250) return std::nullopt;
             std::vector<qint64> run = from(range(1, 249), start);
             run.push_back(DAMAGE);
             return run;
         },
         idsOf({range(1, 249)})},
        {"a row with the largest id",
         [&](qint64 start) { return from(withLast, start); },
         {withLast.begin(), withLast.end()}},
        {"the largest id, then the rows fall back",
         [](qint64 start) -> std::optional<std::vector<qint64>> {
             if (start > 10) return std::vector<qint64>{LAST_ID, 1, 2, 3};
             return std::vector<qint64>{start, LAST_ID, 1, 2, 3};
         },
         {LAST_ID}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        FakeSource source(each.answer);
        SalvagePlace place = salvageBudget(1 << 20);
        int batches = 0;
        const QMap<QString, QString> rows = salvageAll(source, place, batches);
        EXPECT_TRUE(place.finished);
        EXPECT_LT(source.seeks, 25'000);
        for (qint64 id : each.expected)
            EXPECT_TRUE(rows.contains(QStringLiteral("/shots/%1.png").arg(id))) << id;
        for (auto row = rows.cbegin(); row != rows.cend(); ++row)
            EXPECT_EQ(row.value(), QStringLiteral("text ") + row.key().mid(7).chopped(4));
    }
}

// Every id a salvage takes is above the one before: a row given again is never taken
// twice, however often the file goes round.
TEST(TextIndexSalvage, IdsTakenOnlyRise) {
    FakeSource source([](qint64 start) -> std::optional<std::vector<qint64>> {
        std::vector<qint64> run;
        for (int lap = 0; lap < 50; ++lap)
            for (qint64 id = std::max<qint64>(start, 1); id < start + 30; ++id)
                run.push_back(id);
        return run;
    });
    SalvagePlace place = salvageBudget(1 << 16);
    place.seeksLeft = 50;
    qint64 last = -1;
    int taken = 0;
    while (!place.finished) {
        const qint64 before = place.next;
        QMap<QString, QString> rows;
        ASSERT_TRUE(readSalvageBatch(source, place, 7, rows));
        taken += int(rows.size());
        ASSERT_GE(place.next, before);
        for (qint64 id = before; id < place.next && id < before + 1000; ++id)
            if (rows.contains(QStringLiteral("/shots/%1.png").arg(id))) {
                EXPECT_GT(id, last);
                last = id;
            }
    }
    EXPECT_GT(taken, 0);
    EXPECT_LE(source.seeks, 60) << "the seeks allowed were spent";
}

// A file holding rows 1 to 499 and the largest id, read through SQLite: all 500 come
// back, and the place never passes the largest id.
TEST(TextIndexSalvage, TheLargestIdEndsTheSalvage) {
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("rows.sqlite")));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE entries(id INTEGER PRIMARY KEY, path TEXT NOT NULL, text TEXT NOT NULL);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                     "INSERT INTO entries SELECT i, '/shots/' || i || '.png', 'text ' || i FROM n;"
                     "INSERT INTO entries VALUES (9223372036854775807, '/shots/last.png', 'the last');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        SqliteSalvageSource source(db);
        SalvagePlace place = salvageBudget(1 << 20);
        int batches = 0;
        const QMap<QString, QString> rows = salvageAll(source, place, batches);
        EXPECT_TRUE(place.finished);
        EXPECT_EQ(rows.size(), 500);
        EXPECT_EQ(rows.value(QStringLiteral("/shots/last.png")), QStringLiteral("the last"));
        EXPECT_EQ(batches, 5);
        EXPECT_EQ(place.next, 500) << "kept at the row before the last: never past it";
    }
    sqlite3_close(db);
}

// Where a copy got to, kept across a quit, is where the next start goes on from; a place
// below 0 (left by an earlier version once it had read past the largest id) is a copy
// that is done, never one to start again from the first row.
TEST(TextIndexSalvage, TheNextStartGoesOnFromWhereTheCopyGotTo) {
    for (const qint64 kept : {qint64(300), std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(kept);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));
        const QString aside = file + QStringLiteral(".set-aside-20240501T101010.000Z");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(aside).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "CREATE TABLE entries(id INTEGER PRIMARY KEY, path TEXT NOT NULL, text TEXT NOT NULL);"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                      "INSERT INTO entries SELECT i, '/shots/' || i || '.png', 'text ' || i FROM n;"
                      "INSERT INTO entries VALUES (9223372036854775807, '/shots/last.png', 'the last');",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        { SqliteTextIndex fresh(file, textindex::lowerCase); }
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        const QByteArray note = "CREATE TABLE salvage(file TEXT NOT NULL, next INTEGER NOT NULL);"
                                "INSERT INTO salvage VALUES ('" +
                                QFile::encodeName(QFileInfo(aside).fileName()) + "', " +
                                QByteArray::number(kept) + ")";
        ASSERT_EQ(sqlite3_exec(db, note.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        for (int start = 0; start < 2; ++start) {
            SqliteTextIndex index(file, textindex::lowerCase);
            ASSERT_TRUE(index.waitForBackgroundWork(60'000));
            EXPECT_EQ(index.texts().size(), kept < 0 ? 0 : 201) << "start " << start;
        }
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        sqlite3_stmt* left = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM salvage", -1, &left, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(left), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(left, 0), 0) << "the copy is done";
        sqlite3_finalize(left);
        sqlite3_close(db);
    }
}

// A salvage interrupted (the store closing) keeps its place, to go on from there.
TEST(TextIndexSalvage, AnInterruptedBatchKeepsItsPlace) {
    struct Stopping : FakeSource {
        using FakeSource::FakeSource;
        Step seek(qint64 from, Row& row) override {
            return from >= 50 ? Step::stopped : FakeSource::seek(from, row);
        }
    } source([](qint64 start) -> std::optional<std::vector<qint64>> {
        if (start >= 40) return std::nullopt;
        std::vector<qint64> run = from(range(1, 39), start);
        run.push_back(DAMAGE);
        return run;
    });
    SalvagePlace place = salvageBudget(1 << 20);
    QMap<QString, QString> rows;
    EXPECT_FALSE(readSalvageBatch(source, place, 100, rows));
    EXPECT_FALSE(place.finished);
    EXPECT_EQ(place.next, 40);
}

} // namespace
