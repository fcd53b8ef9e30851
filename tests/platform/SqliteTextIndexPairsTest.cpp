// Short queries over a database made before it had an index of letters and pairs: the
// rows it already held are added to that index after it opens, and meanwhile writes to
// them and reads of them stay right. Rows folded by earlier rules are folded again, and
// U+0000 in a text never reaches the index.
#include "platform/SqliteTextIndex.h"
#include "platform/TextIndexQueries.h"

#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using textindex::lowerCase;
using textindex::pathsContaining;

namespace {

// The layout of an index made before pairs were indexed.
const char* const EARLIER_LAYOUT = R"sql(
CREATE TABLE entries(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
                     text TEXT NOT NULL, folded TEXT NOT NULL);
CREATE VIRTUAL TABLE search USING fts5(
    folded, name, content='entries', content_rowid='id', tokenize='trigram case_sensitive 1');
CREATE TRIGGER entries_added AFTER INSERT ON entries BEGIN
    INSERT INTO search(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
CREATE TRIGGER entries_removed AFTER DELETE ON entries BEGIN
    INSERT INTO search(search, rowid, folded, name) VALUES ('delete', old.id, old.folded, old.name);
END;
CREATE TRIGGER entries_changed AFTER UPDATE ON entries BEGIN
    INSERT INTO search(search, rowid, folded, name) VALUES ('delete', old.id, old.folded, old.name);
    INSERT INTO search(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
)sql";

QString pathOf(int i) {
    return QStringLiteral("/c/capture %1.png").arg(i);
}

// Row i reads "row i", and every hundredth also "Kö".
QString textOf(int i) {
    return QStringLiteral("row %1").arg(i) + (i % 100 == 0 ? QStringLiteral(" Kö") : QString());
}

int backlog(const QString& file, const char* count = "SELECT count(*) FROM pairs_backlog") {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, count, -1, &statement, nullptr);
    const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return rows;
}

// An index of `rows` rows in the layout made before the letter index, row i reading
// text(i).
void writeEarlierIndex(const QString& file, int rows, const std::function<QString(int)>& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, EARLIER_LAYOUT, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray path = pathOf(i).toUtf8();
        const QByteArray written = text(i).toUtf8();
        const QByteArray folded = lowerCase(text(i)).toUtf8();
        const QByteArray name = lowerCase(pathOf(i).mid(3)).toUtf8();
        char* sql =
            sqlite3_mprintf("INSERT INTO entries(path, name, text, folded) VALUES (%Q, %Q, %Q, %Q)",
                            path.constData(), name.constData(), written.constData(), folded.constData());
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_free(sql);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

TEST(SqliteTextIndexPairs, AnEarlierIndexIsPairedAfterItOpensAndAnswersMeanwhile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));
    constexpr int ROWS = 4500; // more than one batch
    writeEarlierIndex(file, ROWS, textOf);

    // Newest first: every hundredth row, less the one removed, with the one changed.
    QStringList expected;
    for (int i = ROWS - 1; i >= 0; --i)
        if (i % 100 == 0 && i != 200) expected << pathOf(i);
    expected << QStringLiteral("/c/new.png");
    std::rotate(expected.rbegin(), expected.rbegin() + 1, expected.rend());

    SqliteTextIndex index(file, lowerCase);
    // While the earlier rows are still being added: one removed, one changed, one new.
    index.setText(pathOf(200), {});
    index.setText(pathOf(301), QStringLiteral("now KÖ too"));
    index.setText(QStringLiteral("/c/new.png"), QStringLiteral("kö"));
    expected.insert(expected.indexOf(pathOf(300)), pathOf(301));
    EXPECT_EQ(pathsContaining(index, QStringLiteral("kö")), expected);

    for (int i = 0; i < 2000 && backlog(file) != 0; ++i)
        QThread::msleep(5);
    ASSERT_EQ(backlog(file), 0);
    EXPECT_EQ(pathsContaining(index, QStringLiteral("kö")), expected);
    // Pairs at the very end of a text and of a name, and across a blank, as a plain
    // search of every text and name finds them.
    QMap<QString, QString> texts;
    for (int i = 0; i < ROWS; ++i)
        texts.insert(pathOf(i), textOf(i));
    texts.remove(pathOf(200));
    texts.insert(pathOf(301), QStringLiteral("now KÖ too"));
    texts.insert(QStringLiteral("/c/new.png"), QStringLiteral("kö"));
    for (const QString& query : {QStringLiteral("99"), QStringLiteral("ng"), QStringLiteral("w "),
                                 QStringLiteral("ö"), QStringLiteral("o")}) {
        SCOPED_TRACE(query.toStdString());
        QStringList plain;
        for (auto entry = texts.begin(); entry != texts.end(); ++entry)
            if (lowerCase(entry.value()).contains(query) || lowerCase(entry.key().mid(3)).contains(query))
                plain << entry.key();
        QStringList found = pathsContaining(index, query);
        found.sort();
        plain.sort();
        EXPECT_EQ(found, plain);
    }
}

// Waits until no row is left to fold again nor to add to the letter index.
void waitForBacklogs(const QString& file) {
    const char* const refold = "SELECT count(*) FROM folding WHERE first IS NOT NULL";
    for (int i = 0; i < 2000 && (backlog(file) != 0 || backlog(file, refold) != 0); ++i)
        QThread::msleep(5);
    ASSERT_EQ(backlog(file), 0);
    ASSERT_EQ(backlog(file, refold), 0);
}

// A folding that also takes "ö" for "o", as a newer folding might.
QString withoutUmlaut(const QString& text) {
    return lowerCase(text).replace(QChar(0xF6), QLatin1Char('o'));
}

TEST(SqliteTextIndexPairs, RowsFoldedByEarlierRulesAreFoldedAgainAfterOpening) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));
    constexpr int ROWS = 1200; // more than one batch
    {
        SqliteTextIndex earlier(file, lowerCase);
        QMap<QString, QString> texts;
        for (int i = 0; i < ROWS; ++i)
            texts.insert(pathOf(i), textOf(i));
        ASSERT_TRUE(earlier.addTextsNow(texts));
        ASSERT_TRUE(earlier.addTextsNow({{QStringLiteral("/c/Köln.png"), QStringLiteral("Dom")}}));
    }
    // Newest first: the rows were added in the order of their paths.
    QStringList rows;
    for (int i = 0; i < ROWS; i += 100)
        rows << pathOf(i);
    rows.sort();
    QStringList expected{QStringLiteral("/c/Köln.png")};
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        expected << rows[i];

    {
        SqliteTextIndex index(file, withoutUmlaut);
        ASSERT_FALSE(index.isEmpty()); // opened, its backlogs noted
        waitForBacklogs(file);
        // By text and by name, through the trigram index and the letter index.
        EXPECT_EQ(pathsContaining(index, QStringLiteral("ko")), expected);
        EXPECT_EQ(pathsContaining(index, QStringLiteral(" ko")), expected.mid(1));
        EXPECT_EQ(pathsContaining(index, QStringLiteral("koln")), QStringList{QStringLiteral("/c/Köln.png")});
        EXPECT_TRUE(pathsContaining(index, QStringLiteral("ö")).isEmpty());
    }
    // Opened again by the same rules: nothing is left to fold.
    SqliteTextIndex again(file, withoutUmlaut);
    EXPECT_EQ(pathsContaining(again, QStringLiteral("ko")), expected);
    EXPECT_EQ(backlog(file, "SELECT count(*) FROM folding WHERE first IS NOT NULL"), 0);
}

// Two NULs in one text (an old entry's JSON "\u0000" escapes), then many ordinary writes:
// the index stays whole, nothing is set aside, and what follows a NUL is found.
TEST(SqliteTextIndexPairs, NulsInATextLeaveTheIndexWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));
    std::vector<TextIndexTrouble> troubles;
    {
        SqliteTextIndex index(file, lowerCase);
        index.setTroubleHandler([&](const TextIndexTrouble& trouble) { troubles.push_back(trouble); });
        const QString nul(QChar(0));
        index.setText(QStringLiteral("/c/nul.png"),
                      QStringLiteral("ab") + nul + QStringLiteral("cd") + nul + QStringLiteral("efg"));
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(index.addTextsNow({{pathOf(i), textOf(i)}, {pathOf(i + 1000), textOf(i + 1)}}))
                << "write " << i;
        EXPECT_EQ(pathsContaining(index, QStringLiteral("cd")), QStringList{QStringLiteral("/c/nul.png")});
        EXPECT_EQ(pathsContaining(index, QStringLiteral("f")), QStringList{QStringLiteral("/c/nul.png")});
        EXPECT_EQ(pathsContaining(index, QStringLiteral("row 1")).size(), 222);
    }
    EXPECT_TRUE(troubles.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    for (const char* check : {"INSERT INTO search(search) VALUES ('integrity-check')", "PRAGMA quick_check"})
        EXPECT_EQ(sqlite3_exec(db, check, nullptr, nullptr, nullptr), SQLITE_OK) << check;
    sqlite3_close_v2(db);
}

// Keeps the rows of an earlier index out of the letter index for the store's life, so
// that queries of one or two characters scan every row.
void holdPairBacklog(sqlite3* db) {
    sqlite3_set_authorizer(
        db,
        [](void*, int action, const char* table, const char*, const char*, const char*) {
            return action == SQLITE_INSERT && table && std::strcmp(table, "pairs") == 0 ? SQLITE_DENY
                                                                                        : SQLITE_OK;
        },
        nullptr);
}

// A one-character query scanning every row of an earlier index, the only match in its
// oldest row (read last), and a newer query started meanwhile: the scan stops as soon as
// it is no longer wanted, before it reaches that row, and the newer query's results come.
// The older one's chunk runs without the store's lock: the newer query need not wait for
// it.
TEST(SqliteTextIndexPairs, AScanNoLongerWantedStopsBeforeItsEndForTheNewerQuery) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));
    constexpr int ROWS = 20000;
    writeEarlierIndex(file, ROWS, [](int i) {
        return QStringLiteral("row %1").arg(i) + (i == 0 ? QStringLiteral(" Ж") : QString());
    });
    SqliteTextIndex index(file, lowerCase, holdPairBacklog);
    // Wanted to its end, the scan finds the oldest row.
    EXPECT_EQ(pathsContaining(index, QStringLiteral("ж")), QStringList{pathOf(0)});
    ASSERT_NE(backlog(file), 0);

    // Asked to stop the first time it hands anything: it hands nothing more.
    QStringList handed;
    int calls = 0;
    index.pathsContaining(QStringLiteral("ж"), [&](const QStringList& paths) {
        handed << paths;
        ++calls;
        return false;
    });
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(calls, 1);

    // The older query on a thread of its own, superseded once it is scanning.
    std::atomic<bool> scanning = false, superseded = false;
    std::atomic<int> order = 0;
    int olderStopped = 0, newerListed = 0;
    handed.clear();
    std::thread older([&] {
        index.pathsContaining(QStringLiteral("ж"), [&](const QStringList& paths) {
            handed << paths;
            // The first word from the scan: held until the newer query has started, so
            // that a busy machine cannot let the scan finish first.
            if (!scanning.exchange(true))
                for (int i = 0; i < 10000 && !superseded; ++i)
                    QThread::msleep(1);
            if (!superseded) return true;
            olderStopped = ++order;
            return false;
        });
    });
    for (int i = 0; i < 10000 && !scanning; ++i)
        QThread::msleep(1);
    superseded = true;
    QStringList newer;
    index.pathsContaining(QStringLiteral("row 1999"), [&](const QStringList& paths) {
        if (newerListed == 0) newerListed = ++order;
        newer << paths;
        return true;
    });
    older.join();
    EXPECT_EQ(newer, (QStringList{pathOf(19999), pathOf(19998), pathOf(19997), pathOf(19996), pathOf(19995),
                                  pathOf(19994), pathOf(19993), pathOf(19992), pathOf(19991), pathOf(19990),
                                  pathOf(1999)}));
    EXPECT_TRUE(handed.isEmpty()) << "the older scan ran to its end";
    EXPECT_GT(olderStopped, 0);
    EXPECT_GT(newerListed, 0);
}

} // namespace
