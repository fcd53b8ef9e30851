#include "platform/SqliteTextIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Case folding alone is enough to tell folded lookups from plain ones here.
QString lowerCase(const QString& text) {
    return text.toLower();
}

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

    // Left readable by others, or made read-only: its owner's mode again, nothing lost.
    chmod(QFile::encodeName(folder).constData(), 0755);
    chmod(QFile::encodeName(file).constData(), 0444);
    auto index = open();
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    index->setText(QStringLiteral("/b.png"), QStringLiteral("Bravo"));
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}, {"/b.png", "Bravo"}}));
    EXPECT_FALSE(index->inMemory());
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

TEST_F(SqliteTextIndexTest, ADatabaseFoundCorruptLaterIsSetAsideAndStartedAfresh) {
    {
        auto index = open();
        QMap<QString, QString> texts;
        for (int n = 0; n < 300; ++n)
            texts.insert(QStringLiteral("/shots/%1.png").arg(n),
                         QString(QStringLiteral("Receipt %1 ")).repeated(100).arg(n));
        ASSERT_TRUE(index->addTextsNow(texts));
    }
    // Every page but the first (the schema) overwritten.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    const qint64 size = damaged.size();
    ASSERT_GT(size, 16 * 4096);
    damaged.seek(4096);
    damaged.write(QByteArray(size - 4096, '\x5a'));
    damaged.close();

    auto index = open();
    EXPECT_TRUE(index->entriesContaining(QStringLiteral("receipt")).empty());
    EXPECT_TRUE(index->isEmpty());
    EXPECT_EQ(setAside().size(), 1);
    index->setText(QStringLiteral("/a.png"), QStringLiteral("Alpha"));
    EXPECT_EQ(index->entriesContaining(QStringLiteral("alp")),
              (std::vector<TextIndexEntry>{{"/a.png", "Alpha"}}));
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
        QStringList found;
        for (const TextIndexEntry& entry : index->entriesContaining(query))
            found << entry.path;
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
