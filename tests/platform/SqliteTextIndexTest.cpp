#include "platform/SqliteTextIndex.h"
#include "platform/TextIndexQueries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using textindex::lowerCase;
using textindex::pathsContaining;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class SqliteTextIndexTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("data/Caselume"));
    QString file = folder + QStringLiteral("/TextIndex.sqlite");

    std::unique_ptr<SqliteTextIndex> open() { return std::make_unique<SqliteTextIndex>(file, lowerCase); }

    // The files set aside beside the database.
    QStringList setAside() const {
        return QDir(folder).entryList({QStringLiteral("TextIndex.sqlite.set-aside-*")},
                                      QDir::AllEntries | QDir::System | QDir::Hidden);
    }
};

TEST_F(SqliteTextIndexTest, OnlyItsOwnerCanReadTheFolderTheDatabaseOrItsJournal) {
    const mode_t before = umask(0);
    {
        auto index = open();
        index->setText(QStringLiteral("/a.png"), QStringLiteral("Alpha"));
        EXPECT_FALSE(index->isEmpty());
        EXPECT_EQ(modeOf(folder), 0700u);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            ASSERT_TRUE(QFileInfo::exists(file + QLatin1String(suffix)));
            EXPECT_EQ(modeOf(file + QLatin1String(suffix)), 0600u);
        }
    }
    umask(before);

    // The database left readable by others (an older run): its owner's alone again,
    // nothing lost. The folder's mode is its owner's choice once it is there.
    chmod(QFile::encodeName(folder).constData(), 0755);
    chmod(QFile::encodeName(file).constData(), 0644);
    auto index = open();
    EXPECT_FALSE(index->inMemory());
    EXPECT_EQ(modeOf(folder), 0755u);
    EXPECT_EQ(modeOf(file), 0600u);
    index->setText(QStringLiteral("/b.png"), QStringLiteral("Bravo"));
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}, {"/b.png", "Bravo"}}));
    EXPECT_TRUE(setAside().isEmpty());
}

// Whatever stands where the database should be and cannot serve as one is renamed
// aside, untouched, and a fresh database started in its place.
TEST_F(SqliteTextIndexTest, WhatCannotServeAsTheDatabaseIsSetAside) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const QByteArray garbage(64 * 1024, 'x');
    const std::vector<Case> cases = {
        {"not a database",
         [&] {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(garbage);
         }},
        {"a directory", [&] { ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside"))); }},
        {"a FIFO: never opened, so never waited on",
         [&] { ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0); }},
        {"a journal that is a directory", [&] { ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("-wal"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.make();
        {
            auto index = open();
            EXPECT_FALSE(index->inMemory());
            EXPECT_TRUE(index->isEmpty());
            index->setText(QStringLiteral("/a.png"), QStringLiteral("Alpha"));
        }
        EXPECT_EQ(open()->texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}}));
        ASSERT_EQ(setAside().size(), 1) << setAside().join(QLatin1Char(' ')).toStdString();
        const QString aside = folder + QLatin1Char('/') + setAside().constFirst();
        if (QFileInfo(aside).isFile() && QFileInfo(aside).size() == garbage.size()) {
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), garbage);
        }
    }
}

// A database of 300 entries of about 1 KB each.
void writeReceipts(const QString& file) {
    SqliteTextIndex index(file, lowerCase);
    QMap<QString, QString> texts;
    for (int n = 0; n < 300; ++n)
        texts.insert(QStringLiteral("/shots/%1.png").arg(n),
                     QString(QStringLiteral("Receipt %1 ")).repeated(100).arg(n));
    ASSERT_TRUE(index.addTextsNow(texts));
}

// Every page but the first (the schema) of a database of 300 entries overwritten.
void writeDamagedDatabase(const QString& file) {
    writeReceipts(file);
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    const qint64 size = damaged.size();
    ASSERT_GT(size, 16 * 4096);
    damaged.seek(4096);
    damaged.write(QByteArray(size - 4096, '\x5a'));
}

constexpr uid_t NOBODY = 65534;

void giveAway(const QString& path) {
    ASSERT_EQ(lchown(QFile::encodeName(path).constData(), NOBODY, NOBODY), 0) << path.toStdString();
}

void makeLink(const QString& target, const QString& link) {
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// What keeps the index from being used is told once per kind, the first time it is met,
// with the file it concerns: at open (the open runs before any read is answered), or at
// a write.
TEST_F(SqliteTextIndexTest, TroubleIsToldOncePerKindWithTheFileItConcerns) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to another user takes root";
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    struct Case {
        const char* name;
        std::function<void()> make;
        // The trouble told; its file, or the start of it for a file set aside.
        std::optional<TextIndexTrouble::Kind> told;
        QString file;
        bool inMemory;
        SqliteTextIndex::ConnectionSetUp setUp = {};
    };
    const QString asideStart = file + QLatin1String(SqliteTextIndex::SET_ASIDE_SUFFIX);
    const std::vector<Case> cases = {
        {"nothing wrong", [] {}, std::nullopt, {}, false},
        {"not a database",
         [&] {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QByteArray(8192, 'x'));
         },
         TextIndexTrouble::setAside, asideStart, false},
        {"a damaged page, found at open", [&] { writeDamagedDatabase(file); }, TextIndexTrouble::setAside,
         asideStart, false},
        {"a database of another user",
         [&] {
             SqliteTextIndex(file, lowerCase).isEmpty();
             giveAway(file);
         },
         TextIndexTrouble::notOurs, file, true},
        {"a journal of another user",
         [&] {
             QFile(file + QStringLiteral("-wal")).open(QIODevice::WriteOnly);
             giveAway(file + QStringLiteral("-wal"));
         },
         TextIndexTrouble::notOurs, file + QStringLiteral("-wal"), true},
        {"a link as the database, to a file of our own",
         [&] {
             QFile(elsewhere).open(QIODevice::WriteOnly);
             makeLink(elsewhere, file);
         },
         TextIndexTrouble::notOurs, file, true},
        {"a folder of another user, open to all",
         [&] {
             giveAway(folder);
             chmod(QFile::encodeName(folder).constData(), 0777);
         },
         TextIndexTrouble::notOurs, folder, true},
        {"a link as the folder, to a folder of another user",
         [&] {
             QDir().mkpath(elsewhere);
             giveAway(elsewhere);
             chmod(QFile::encodeName(elsewhere).constData(), 0777);
             QDir(folder).removeRecursively();
             makeLink(elsewhere, folder);
         },
         TextIndexTrouble::notOurs, folder, true},
        {"a link as the folder, to a folder of our own",
         [&] {
             QDir().mkpath(elsewhere);
             QDir(folder).removeRecursively();
             makeLink(elsewhere, folder);
         },
         std::nullopt,
         {},
         false},
        {"no folder can be made",
         [&] {
             QDir(folder).removeRecursively();
             QFile(folder).open(QIODevice::WriteOnly);
         },
         TextIndexTrouble::cannotOpen, folder, true},
        {"a full disk", [] {}, TextIndexTrouble::diskFull, file, false,
         [](sqlite3* db) { sqlite3_exec(db, "PRAGMA max_page_count = 24", nullptr, nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder);
        QFile::remove(elsewhere);
        QDir(folder).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(folder);
        c.make();

        SqliteTextIndex index(file, lowerCase, c.setUp);
        std::mutex toldMutex;
        std::vector<TextIndexTrouble> told;
        index.setTroubleHandler([&](const TextIndexTrouble& trouble) {
            std::lock_guard lock(toldMutex);
            told.push_back(trouble);
        });
        EXPECT_EQ(index.inMemory(), c.inMemory);
        if (c.told && *c.told != TextIndexTrouble::diskFull) {
            std::lock_guard lock(toldMutex);
            EXPECT_EQ(told.size(), 1u) << "told at open, before any read";
        }
        // Two rounds of writes too large for the full disk, and reads.
        for (int round = 0; round < 2; ++round) {
            index.setText(QStringLiteral("/small.png"), QStringLiteral("Small"));
            index.addTexts({{QStringLiteral("/large%1.png").arg(round), QString(200'000, QLatin1Char('w'))}});
            EXPECT_EQ(pathsContaining(index, QStringLiteral("small")),
                      QStringList{QStringLiteral("/small.png")});
        }
        std::lock_guard lock(toldMutex);
        if (!c.told) {
            EXPECT_TRUE(told.empty()) << told.front().kind << told.front().file.toStdString();
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().kind, *c.told);
        EXPECT_TRUE(told.front().file.startsWith(c.file)) << told.front().file.toStdString();
        if (*c.told == TextIndexTrouble::setAside) {
            EXPECT_TRUE(QFileInfo::exists(told.front().file));
        }
        // Nothing is written into what is not ours, nor through a link.
        if (*c.told == TextIndexTrouble::notOurs) {
            EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/TextIndex.sqlite")));
            if (QFileInfo(elsewhere).isFile()) {
                EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
            }
        }
    }
}

// Damage met by a read after the open is set aside and told too, never wiped in silence.
TEST_F(SqliteTextIndexTest, DamageFoundByALaterReadIsSetAsideAndTold) {
    writeReceipts(file);
    // A cache too small to hold what the check at open read: the read goes to the file.
    SqliteTextIndex index(file, lowerCase, [](sqlite3* db) {
        sqlite3_exec(db, "PRAGMA cache_size = 1", nullptr, nullptr, nullptr);
    });
    std::vector<TextIndexTrouble> told;
    index.setTroubleHandler([&](const TextIndexTrouble& trouble) { told.push_back(trouble); });
    ASSERT_FALSE(index.isEmpty());
    ASSERT_TRUE(told.empty());
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(4096);
    damaged.write(QByteArray(damaged.size() - 4096, '\x5a'));
    damaged.close();

    EXPECT_TRUE(pathsContaining(index, QStringLiteral("receipt")).empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().kind, TextIndexTrouble::setAside);
    EXPECT_EQ(setAside().size(), 1);
    index.setText(QStringLiteral("/a.png"), QStringLiteral("Alpha"));
    EXPECT_EQ(pathsContaining(index, QStringLiteral("alp")), QStringList{QStringLiteral("/a.png")});
    EXPECT_EQ(index.textsOf({QStringLiteral("/a.png")}).value(QStringLiteral("/a.png")),
              QStringLiteral("Alpha"));
}

// Closing while the check at open still reads the database cuts the check short; a
// check cut short is no sign of damage.
TEST_F(SqliteTextIndexTest, ClosingDuringTheCheckAtOpenLeavesTheDatabaseAsItWas) {
    QMap<QString, QString> texts;
    for (int n = 0; n < 3000; ++n)
        texts.insert(QStringLiteral("/shots/%1.png").arg(n),
                     QString(QStringLiteral("Receipt %1 ")).repeated(100).arg(n));
    ASSERT_TRUE(open()->addTextsNow(texts));
    for (int n = 0; n < 5; ++n) {
        // Closed once the open has begun, so that the check is under way.
        std::atomic<bool> opening = false;
        auto index = std::make_unique<SqliteTextIndex>(file, lowerCase, [&](sqlite3*) { opening = true; });
        while (!opening)
            std::this_thread::yield();
        index->setText(QStringLiteral("/late%1.png").arg(n), QStringLiteral("Late"));
    }
    EXPECT_EQ(open()->texts().size(), texts.size() + 5);
    EXPECT_TRUE(setAside().isEmpty());
}

TEST_F(SqliteTextIndexTest, WritesCommittedBeforeTheProcessIsKilledAreKept) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto index = open();
            for (int n = 0; n < 20; ++n)
                index->setText(QStringLiteral("/shots/%1.png").arg(n), QStringLiteral("Text %1").arg(n));
            index->addTexts({{QStringLiteral("/rebuilt.png"), QStringLiteral("Rebuilt")}});
            // A read waits for the writes before it: they are committed now.
            index->isEmpty();
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QMap<QString, QString> kept = open()->texts();
    EXPECT_EQ(kept.size(), 21);
    EXPECT_EQ(kept.value(QStringLiteral("/shots/19.png")), QStringLiteral("Text 19"));
    EXPECT_EQ(kept.value(QStringLiteral("/rebuilt.png")), QStringLiteral("Rebuilt"));
}

TEST_F(SqliteTextIndexTest, WritesApplyInOrderAndAddingNeverRemoves) {
    auto index = open();
    index->setText(QStringLiteral("/a.png"), QStringLiteral("One"));
    index->setText(QStringLiteral("/b.png"), QStringLiteral("Bravo"));
    index->setText(QStringLiteral("/a.png"), QStringLiteral("Two"));
    // Adding skips empty texts and leaves other entries alone.
    index->addTexts(
        {{QStringLiteral("/b.png"), QString()}, {QStringLiteral("/c.png"), QStringLiteral("Charlie")}});
    index->setText(QStringLiteral("/a.png"), QString());
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/b.png", "Bravo"}, {"/c.png", "Charlie"}}));

    // Lookups see the folded form of the text and of the file name, not the path.
    index->setText(QStringLiteral("/Folder/Name.PNG"), QStringLiteral("MIXED Case"));
    const auto paths = [&](const QString& query) {
        QStringList found = pathsContaining(*index, query);
        found.sort();
        return found;
    };
    EXPECT_EQ(paths(QStringLiteral("mixed")), QStringList{QStringLiteral("/Folder/Name.PNG")});
    EXPECT_EQ(paths(QStringLiteral("name.png")), QStringList{QStringLiteral("/Folder/Name.PNG")});
    EXPECT_EQ(paths(QStringLiteral("folder")), QStringList{});
    EXPECT_EQ(paths(QStringLiteral("MIXED")), QStringList{}) << "the query comes folded";
    EXPECT_EQ(paths(QString()).size(), 3);
}

} // namespace

// A write that runs out of room leaves no journal the size of what it tried to write:
// on a full disk it would stay there for as long as the store is open.
TEST_F(SqliteTextIndexTest, AWriteThatFindsTheDiskFullLeavesNoLargeJournal) {
    QDir().mkpath(folder);
    // About 10 MB at most: a page limit stands in for a full disk.
    SqliteTextIndex index(file, lowerCase, [](sqlite3* db) {
        sqlite3_exec(db, "PRAGMA max_page_count = 2500", nullptr, nullptr, nullptr);
    });
    std::mutex toldMutex;
    std::vector<TextIndexTrouble> told;
    index.setTroubleHandler([&](const TextIndexTrouble& trouble) {
        std::lock_guard lock(toldMutex);
        told.push_back(trouble);
    });
    index.setText(QStringLiteral("/small.png"), QStringLiteral("Small"));
    QMap<QString, QString> large;
    for (int n = 0; n < 200; ++n)
        large.insert(QStringLiteral("/large%1.png").arg(n),
                     QStringLiteral("word%1 ").arg(n).repeated(15'000));
    index.addTexts(large);
    EXPECT_EQ(pathsContaining(index, QStringLiteral("small")), QStringList{QStringLiteral("/small.png")});
    {
        std::lock_guard lock(toldMutex);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().kind, TextIndexTrouble::diskFull);
    }
    EXPECT_LT(QFileInfo(file + QStringLiteral("-wal")).size(), 1024 * 1024);
    // What was stored before stays, and a small write still goes in.
    index.setText(QStringLiteral("/after.png"), QStringLiteral("After"));
    EXPECT_EQ(index.texts(), (QMap<QString, QString>{{"/small.png", "Small"}, {"/after.png", "After"}}));
}
