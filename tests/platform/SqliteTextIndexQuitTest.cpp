// The store's lock and its end: no caller's code runs under the lock, only damage sets
// the user's database aside, and Quit waits neither for the check at open nor for a copy
// from a damaged database.
#include "platform/SqliteTextIndex.h"
#include "platform/TextIndexQueries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

using textindex::lowerCase;
using textindex::pathsContaining;

namespace {

// Far longer than anything here takes, far shorter than what it guards against.
constexpr int GENEROUS_MS = 5000;

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60'000) return false;
        QThread::msleep(1);
    }
    return true;
}

// Makes every step of a connection slow, so that what it runs (a check of the whole
// file, a batch of copies) takes minutes, until `slow` is cleared; `seen` tells it has
// begun.
struct Slowing {
    std::atomic<int> seen = 0; // steps made
    std::atomic<bool> slow = true;
};

void slowDown(sqlite3* db, Slowing& slowing) {
    sqlite3_progress_handler(
        db, 1,
        [](void* context) {
            auto* slowing = static_cast<Slowing*>(context);
            ++slowing->seen;
            if (slowing->slow) QThread::usleep(5000);
            return 0;
        },
        &slowing);
}

class SqliteTextIndexQuitTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));

    QStringList setAside() const {
        return QDir(dir.path()).entryList({QStringLiteral("TextIndex.sqlite.set-aside-*")}, QDir::Files);
    }
    void writeReceipts(int count) {
        SqliteTextIndex index(file, lowerCase);
        QMap<QString, QString> texts;
        for (int n = 0; n < count; ++n)
            texts.insert(QStringLiteral("/shots/%1.png").arg(n),
                         QString(QStringLiteral("Receipt %1 ")).repeated(100).arg(n));
        ASSERT_TRUE(index.addTextsNow(texts));
    }
    static bool isMain(sqlite3* db) {
        return !QByteArray(sqlite3_db_filename(db, "main")).contains(SqliteTextIndex::SET_ASIDE_SUFFIX);
    }
};

// From inside each kind of caller's code, another thread reads the store: it is answered
// while that code still runs.
TEST_F(SqliteTextIndexQuitTest, CallersCodeRunsWithoutTheStoresLock) {
    std::atomic<bool> handlerSet = false;
    struct Case {
        const char* name;
        std::function<void(SqliteTextIndex&, const std::function<void()>& callerCode)> run;
        bool damaged = false;
    };
    const Case cases[] = {
        {"a chunk of paths found",
         [](SqliteTextIndex& index, const std::function<void()>& callerCode) {
             index.pathsContaining(QStringLiteral("receipt"), [&](const QStringList&) {
                 callerCode();
                 return false;
             });
         }},
        {"the completion of a write",
         [](SqliteTextIndex& index, const std::function<void()>& callerCode) {
             std::promise<void> called;
             index.addMissingTexts({{QStringLiteral("/new.png"), QStringLiteral("New")}}, [&](bool) {
                 callerCode();
                 called.set_value();
             });
             called.get_future().wait();
         }},
        {"the trouble handler",
         [&](SqliteTextIndex& index, const std::function<void()>& callerCode) {
             std::promise<void> called;
             index.setTroubleHandler([&](const TextIndexTrouble&) {
                 callerCode();
                 called.set_value();
             });
             handlerSet = true;
             called.get_future().wait();
         },
         true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QFile::remove(file);
        if (each.damaged) {
            QFile notADatabase(file);
            ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
            notADatabase.write(QByteArray(8192, '\x01'));
        } else {
            writeReceipts(10);
        }
        // The damage is found only once the handler is there, so that it is told from the
        // store's thread, as it is in the app.
        handlerSet = !each.damaged;
        SqliteTextIndex index(file, lowerCase, [&](sqlite3* db) {
            if (isMain(db)) waitFor([&] { return handlerSet.load(); });
        });
        bool answered = false;
        each.run(index, [&] {
            auto read = std::async(std::launch::async, [&] { return index.textsOf({QStringLiteral("/x")}); });
            answered = read.wait_for(std::chrono::milliseconds(GENEROUS_MS)) == std::future_status::ready;
        });
        EXPECT_TRUE(answered) << "the read waited for the caller's code";
    }
}

// A write the database refuses (it is made read-only meanwhile) is no damage: the user's
// database stays where it is, with its entries, and the failure is told.
TEST_F(SqliteTextIndexQuitTest, AWriteRefusedLeavesTheDatabaseInPlace) {
    writeReceipts(10);
    sqlite3* main = nullptr;
    SqliteTextIndex index(file, lowerCase, [&](sqlite3* db) {
        if (isMain(db)) main = db;
    });
    std::vector<TextIndexTrouble> told;
    std::mutex toldMutex;
    index.setTroubleHandler([&](const TextIndexTrouble& trouble) {
        std::lock_guard lock(toldMutex);
        told.push_back(trouble);
    });
    ASSERT_EQ(index.texts().size(), 10);
    ASSERT_TRUE(index.waitForBackgroundWork(60'000));
    ASSERT_TRUE(main);
    ASSERT_EQ(sqlite3_exec(main, "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(index.addTextsNow({{QStringLiteral("/new.png"), QStringLiteral("New")}}));
    EXPECT_TRUE(setAside().isEmpty()) << "set aside for a refused write";
    EXPECT_EQ(index.texts().size(), 10);
    std::lock_guard lock(toldMutex);
    EXPECT_EQ(told, (std::vector<TextIndexTrouble>{{TextIndexTrouble::cannotWrite, file}}));
}

// Quit with the check at open, or a copy from a damaged database, under way: a read
// waiting for the store answers, and the store closes, at once.
TEST_F(SqliteTextIndexQuitTest, QuitWaitsForNeitherTheCheckNorTheCopy) {
    struct Case {
        const char* name;
        bool damaged;
    };
    for (const Case& each :
         {Case{"the check at open", false}, Case{"a copy from a damaged database", true}}) {
        SCOPED_TRACE(each.name);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeReceipts(3000);
        if (each.damaged) {
            QFile damaged(file);
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            for (int n = 1; n <= 6; ++n) {
                damaged.seek(damaged.size() / 4096 * n / 7 * 4096);
                damaged.write(QByteArray(4096, '\x5a'));
            }
        }
        Slowing slowing;
        auto index = std::make_unique<SqliteTextIndex>(file, lowerCase, [&](sqlite3* db) {
            // The check of the user's database, or the reads from the one set aside.
            if (isMain(db) != each.damaged) slowDown(db, slowing);
        });
        // Well into the check, or into a batch of copies (past opening the file).
        ASSERT_TRUE(waitFor([&] { return slowing.seen > 300; }));
        auto waiting =
            std::async(std::launch::async, [&] { return pathsContaining(*index, QStringLiteral("x")); });
        QElapsedTimer timer;
        timer.start();
        index->prepareToClose();
        // What the user's database does once the check is cut short goes at its pace; the
        // copy stays slow: only being cut short ends it.
        if (!each.damaged) slowing.slow = false;
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(GENEROUS_MS)), std::future_status::ready);
        waiting.wait();
        index.reset();
        EXPECT_LT(timer.elapsed(), GENEROUS_MS);
    }
}

} // namespace
