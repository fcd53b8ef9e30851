/*
 * Checks the capture history kept in the settings file and the searchable text index kept in
 * SQLite, with most of the weight on moving an earlier index from the settings into the database.
 * Tests plant raw values, run the code under test, then compare what its functions return with
 * what the settings, the database and the files on disk hold. The move, text recognition and
 * trouble reports can finish on other threads and hand results to the main thread, so tests first
 * wait for the work and then turn the event loop. Restarts are played by building new objects over
 * the same files. Stores that fail, hold back completion or report from another thread replace the
 * real one where timing or errors matter.
 */
#include "core/CaptureRecords.h"

#include "fakes/FakeTextRecognizer.h"
#include "library/TextSearch.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"
#include "platform/TextRecognitionPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class CaptureRecordsTest : public ::testing::Test {
  protected:
    // Declared first because the settings and the index both build their paths from it. Members
    // are destroyed in reverse order, so the index closes before the folder is removed.
    QTemporaryDir dir;
    Settings settings{dir.filePath("Caselume.conf")};
    std::unique_ptr<SqliteTextIndex> index = openIndex();

    // Opens the same database file each time, which is how a restart is played. In "index =
    // openIndex()" the new store opens before the old one is destroyed, so tests that delete the
    // file call index.reset() first.
    std::unique_ptr<SqliteTextIndex> openIndex() {
        return std::make_unique<SqliteTextIndex>(dir.filePath("TextIndex.sqlite"), foldedForSearch);
    }

    // Writes raw text under a key, as a damaged or hand-edited settings file holds it.
    void storeRaw(const QString& key, const QString& raw) {
        // The temporary QSettings writes its change out when it is destroyed at the end of this
        // statement, so the raw value is in place before the test's next step. Going round
        // Settings lets a test store values that its setters would not produce.
        QSettings(settings.path(), QSettings::IniFormat).setValue(key, raw);
    }

    // The picture is blank on purpose: the text comes from the fake recogniser, so the file only
    // has to load as an image.
    QString writeImage(const QString& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

// Builds dated records only, since a plain double always fills the date. Expected lists with
// undated records are written out with std::nullopt instead.
std::vector<CaptureRecord> records(std::initializer_list<std::pair<const char*, double>> rows) {
    std::vector<CaptureRecord> result;
    for (const auto& [path, date] : rows)
        result.push_back({QString::fromUtf8(path), date});
    return result;
}

// Runs the main thread's events until `done` holds or five seconds have passed.
template <typename Predicate> bool processEventsUntil(Predicate done) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns without handling
    // a single event. Tests that wait for a second result must therefore clear the first one
    // beforehand.
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met during the last round still counts when the five seconds
    // have just run out.
    return done();
}

TEST_F(CaptureRecordsTest, RecordingKeepsNewestFirstAndMovesARecordedPathToTheFront) {
    struct Step {
        const char* name;
        const char* path;
        double date;
        std::vector<CaptureRecord> expected;
    };
    // The steps share one history and each builds on the ones before. In the third, /out/a.png is
    // already second in the list; recording it with date 300 moves it to the front and leaves two
    // entries, not three.
    const std::vector<Step> steps = {
        {"first record", "/out/a.png", 100.5, records({{"/out/a.png", 100.5}})},
        {"newest first", "/out/b.png", 200.25, records({{"/out/b.png", 200.25}, {"/out/a.png", 100.5}})},
        {"again moves to front with new date", "/out/a.png", 300,
         records({{"/out/a.png", 300}, {"/out/b.png", 200.25}})},
        {"text equality, no link resolution", "/out/./b.png", 400,
         records({{"/out/./b.png", 400}, {"/out/a.png", 300}, {"/out/b.png", 200.25}})},
        {"case-sensitive", "/out/A.png", 500,
         records({{"/out/A.png", 500}, {"/out/./b.png", 400}, {"/out/a.png", 300}, {"/out/b.png", 200.25}})},
    };
    for (const Step& step : steps) {
        recordHistory(settings, step.path, step.date);
        EXPECT_EQ(captureHistory(settings), step.expected) << step.name;
    }
}

TEST_F(CaptureRecordsTest, HistoryKeepsTheFiftyNewest) {
    // The date equals the number in the name, so the ends of the list show at once which records
    // were kept.
    for (int n = 1; n <= 50; ++n)
        recordHistory(settings, QStringLiteral("/out/%1.png").arg(n), n);
    ASSERT_EQ(captureHistory(settings).size(), 50u);

    // A new path on a full list: 51 enters at the front and 1 falls off the back, leaving 51 down
    // to 2, which is fifty again.
    recordHistory(settings, "/out/51.png", 51);
    auto history = captureHistory(settings);
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front(), (CaptureRecord{"/out/51.png", 51}));
    EXPECT_EQ(history.back(), (CaptureRecord{"/out/2.png", 2})) << "the oldest, 1.png, is gone";

    // Recording a path that is already there keeps the count.
    recordHistory(settings, "/out/2.png", 52);
    // Path 2 was the oldest and is now the newest, so nothing had to be dropped and 3 becomes the
    // last entry.
    history = captureHistory(settings);
    EXPECT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front(), (CaptureRecord{"/out/2.png", 52}));
    EXPECT_EQ(history.back(), (CaptureRecord{"/out/3.png", 3}));
}

TEST_F(CaptureRecordsTest, MalformedHistoryElementsAreDroppedOneByOne) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<CaptureRecord> expected;
    };
    // Two outcomes are told apart. An element without a text path is left out of the list, while
    // one with a path but no numeric date stays in it with an empty date. A value that is not a
    // JSON list gives an empty history.
    const std::vector<Case> cases = {
        {"good records", R"([{"path":"/b.png","date":2.5},{"path":"/a.png","date":1}])",
         records({{"/b.png", 2.5}, {"/a.png", 1}})},
        {"not a record", R"([{"path":"/b.png","date":2},"text",7,null,[],{"path":"/a.png","date":1}])",
         records({{"/b.png", 2}, {"/a.png", 1}})},
        {"path missing or not text", R"([{"date":3},{"path":4,"date":2},{"path":"/a.png","date":1}])",
         records({{"/a.png", 1}})},
        {"date missing or not a number: undated",
         R"([{"path":"/c.png"},{"path":"/b.png","date":"x"},{"path":"/a.png","date":1}])",
         {{"/c.png", std::nullopt}, {"/b.png", std::nullopt}, {"/a.png", 1}}},
        {"not a list", R"({"path":"/a.png","date":1})", {}},
        {"not JSON", "[{path", {}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the value of the one before, so the cases do not depend on their
        // order.
        storeRaw("captureHistory", c.stored);
        EXPECT_EQ(captureHistory(settings), c.expected) << c.name;
    }

    settings.remove("captureHistory");
    EXPECT_TRUE(captureHistory(settings).empty()) << "nothing stored";

    // Recording on top of a partly unreadable list has to keep the readable record: /b.png moves
    // to second place behind the new /c.png.
    storeRaw("captureHistory", R"([{"path":"/b.png","date":2},"junk"])");
    recordHistory(settings, "/c.png", 3);
    EXPECT_EQ(captureHistory(settings), records({{"/c.png", 3}, {"/b.png", 2}}));
}

// Recording works on the stored elements: what the list leaves out or cannot date is
// still there afterwards, as it was written, and counts toward the limit.
TEST_F(CaptureRecordsTest, RecordingKeepsEveryOtherStoredElementAsItWasWritten) {
    // Five stored elements, of which the history shows three: /c.png and /b.png without a date,
    // and /a.png. The text "junk" and the element without a path exist only in the stored form.
    const QString others =
        R"({"path":"/c.png"},{"path":"/b.png","date":"x"},"junk",{"date":3},{"path":"/a.png","date":1})";
    // Reads the stored JSON without going through captureHistory, so elements that the history
    // leaves out can be seen. A missing value gives an empty array.
    const auto storedList = [&] { return settings.json("captureHistory").value_or(QJsonValue()).toArray(); };
    const auto list = [](const QString& json) { return QJsonDocument::fromJson(json.toUtf8()).array(); };
    storeRaw("captureHistory", QStringLiteral("[%1]").arg(others));
    recordHistory(settings, "/d.png", 4);
    // Both sides are compared as parsed JSON, so spacing and the order of keys within an object do
    // not matter, but the order of the elements does.
    EXPECT_EQ(storedList(), list(QStringLiteral(R"([{"path":"/d.png","date":4},%1])").arg(others)));
    EXPECT_EQ(captureHistory(settings),
              (std::vector<CaptureRecord>{
                  {"/d.png", 4}, {"/c.png", std::nullopt}, {"/b.png", std::nullopt}, {"/a.png", 1}}));

    // An undated path recorded again moves to the front, dated.
    recordHistory(settings, "/b.png", 5);
    EXPECT_EQ(captureHistory(settings).front(), (CaptureRecord{"/b.png", 5}));
    // Still six: the new /d.png plus the five from before. The old undated element for /b.png was
    // replaced, not left beside the new one.
    EXPECT_EQ(storedList().size(), 6);

    // Writing a list back keeps an undated record's stored date as it was.
    setCaptureHistory(settings, {{"/c.png", std::nullopt}, {"/e.png", std::nullopt}, {"/a.png", 1}});
    // The given list replaces the whole stored one, so "junk", the element without a path, /d.png
    // and /b.png are gone. The undated records are written without a date key, not with a null or
    // a zero.
    EXPECT_EQ(storedList(), list(R"([{"path":"/c.png"},{"path":"/e.png"},{"path":"/a.png","date":1}])"));
    storeRaw("captureHistory", R"([{"path":"/b.png","date":"x"}])");
    setCaptureHistory(settings, {{"/b.png", std::nullopt}});
    // The record is undated because "x" is not a number, yet writing it back must not wipe what
    // was stored: the original "x" is still there.
    EXPECT_EQ(storedList(), list(R"([{"path":"/b.png","date":"x"}])"));

    // Fifty elements of every kind: the oldest one leaves when a new path comes.
    QString fifty = QStringLiteral(R"("first")");
    // Odd numbers make elements with a path and no date, even ones a date and no path. With
    // "first" in front that gives fifty elements, the last being /49.png because 49 is odd.
    for (int n = 1; n < 50; ++n)
        fifty += n % 2 ? QStringLiteral(R"(,{"path":"/%1.png"})").arg(n)
                       : QStringLiteral(R"(,{"date":%1})").arg(n);
    storeRaw("captureHistory", QStringLiteral("[%1]").arg(fifty));
    recordHistory(settings, "/new.png", 60);
    const QJsonArray stored = storedList();
    // Elements that the history cannot show count toward the limit too. The new record makes 51,
    // so the last element goes and the date-only 48 becomes the end of the list.
    ASSERT_EQ(stored.size(), 50);
    EXPECT_EQ(stored.first(), (QJsonObject{{"path", "/new.png"}, {"date", 60}}));
    EXPECT_EQ(stored.at(1), QJsonValue(QStringLiteral("first")));
    EXPECT_EQ(stored.last(), (QJsonObject{{"date", 48}})) << "the oldest, /49.png, left";
}

TEST_F(CaptureRecordsTest, TextIndexAddsReplacesAndRemovesEntries) {
    EXPECT_TRUE(index->texts().isEmpty());

    // The result says whether there was text to keep. Storing under a known path replaces its
    // text, which is why /out/a.png ends up with "Receipt" alone.
    EXPECT_TRUE(storeCaptureText(*index, "/out/a.png", "Invoice\nTotal 42"));
    EXPECT_TRUE(storeCaptureText(*index, "/out/b.png", "Hello"));
    EXPECT_TRUE(storeCaptureText(*index, "/out/a.png", "Receipt"));
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/out/a.png", "Receipt"}, {"/out/b.png", "Hello"}}));

    // Empty text removes the entry and gives false. A path that was never indexed gives the same
    // answer and adds no empty entry.
    EXPECT_FALSE(storeCaptureText(*index, "/out/b.png", ""));
    EXPECT_FALSE(storeCaptureText(*index, "/out/never.png", ""));
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/out/a.png", "Receipt"}}));
    EXPECT_TRUE(captureHistory(settings).empty()) << "indexing leaves the history alone";
    EXPECT_FALSE(settings.contains("ocrTextIndex")) << "the settings hold no index";

    // Kept across a restart, with no size limit on a text.
    const QString large = QString(QStringLiteral("Großes Bild ")).repeated(100'000);
    storeCaptureText(*index, "/out/large.png", large);
    index = openIndex();
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/out/a.png", "Receipt"}, {"/out/large.png", large}}));
}

// Indexing jobs hand their texts over in whatever order they finish: each path keeps its
// latest reading and no job's entry is lost, also when they store from two threads.
TEST_F(CaptureRecordsTest, JobsFinishingInEitherOrderKeepEachOthersEntries) {
    // Both rounds use the same index, so the second one stores over the entries of the first. The
    // result must depend on the order of the calls, not on what was there before.
    for (const bool firstFinishesFirst : {true, false}) {
        SCOPED_TRACE(firstFinishesFirst ? "in order" : "the other way round");
        const std::pair<const char*, const char*> first{"/out/first.png", "First"};
        const std::pair<const char*, const char*> second{"/out/second.png", "Second"};
        for (const auto& [path, text] :
             firstFinishesFirst ? std::vector{first, second} : std::vector{second, first})
            storeCaptureText(*index, path, text);
        // The same path read twice: the reading stored last is the one kept.
        storeCaptureText(*index, "/out/again.png", firstFinishesFirst ? "Old" : "New");
        // The last call wins whatever the text says: the first round ends with "New", the second
        // with "Old".
        storeCaptureText(*index, "/out/again.png", firstFinishesFirst ? "New" : "Old");
        EXPECT_EQ(index->texts(),
                  (QMap<QString, QString>{{"/out/first.png", "First"},
                                          {"/out/second.png", "Second"},
                                          {"/out/again.png", firstFinishesFirst ? "New" : "Old"}}));
    }

    constexpr int PER_THREAD = 200;
    // Each thread writes under its own prefix, so no two writes share a path and every lost entry
    // shows in the final count.
    auto storeMany = [this](const QString& prefix) {
        for (int n = 0; n < PER_THREAD; ++n)
            storeCaptureText(*index, QStringLiteral("/%1/%2.png").arg(prefix).arg(n),
                             QStringLiteral("Text %1").arg(n));
    };
    std::unique_ptr<QThread> left(QThread::create(storeMany, QStringLiteral("left")));
    std::unique_ptr<QThread> right(QThread::create(storeMany, QStringLiteral("right")));
    left->start();
    right->start();
    ASSERT_TRUE(left->wait(10000) && right->wait(10000));
    // Three entries from the loop above plus 200 from each thread, 403 in all. A smaller number
    // means that one thread's write undid another's.
    EXPECT_EQ(index->texts().size(), 3 + 2 * PER_THREAD);
}

// Earlier versions kept the index as JSON under "ocrTextIndex" in the settings file: the
// first start moves it into the database and takes it out of the settings.
TEST_F(CaptureRecordsTest, AnIndexInTheSettingsMovesIntoTheDatabaseOnce) {
    // The field moved is what the records must hold after the move, leftInSettings whether the key
    // is still there afterwards, and damaged whether the value must also be found whole in a file
    // of its own.
    struct Case {
        const char* name;
        const char* stored;
        QMap<QString, QString> moved;
        bool leftInSettings;
        bool damaged = false;
    };
    // Three kinds of input. A sound dictionary is moved, less any values that are not text. A
    // broken dictionary gives up the entries that can be read before the fault. A value that is no
    // dictionary at all moves nothing and stays in the settings.
    const std::vector<Case> cases = {
        {"entries",
         R"({"/a.png":"Alpha","/b.png":"Line 1\nLine 2"})",
         {{"/a.png", "Alpha"}, {"/b.png", "Line 1\nLine 2"}},
         false},
        {"values that are not text dropped one by one",
         R"({"/a.png":"Alpha","/b.png":7,"/c.png":null,"/d.png":["x"],"/e.png":"Echo"})",
         {{"/a.png", "Alpha"}, {"/e.png", "Echo"}},
         false},
        {"escapes, white space, values nested in lists and dictionaries passed over",
         R"( { "/\u00e9t\u00e9.png" : "Caf\u00e9 \ud83d\ude00 \"quoted\" back\\slash \/ \t" ,
               "/n.png": {"k": [1, -2.5e3, true, false, null, {"x": "y"}]}, "/z.png":"Zulu" } )",
         {{"/été.png", "Café 😀 \"quoted\" back\\slash / \t"}, {"/z.png", "Zulu"}},
         false},
        {"an empty dictionary", "{}", {}, false},
        {"not a dictionary: read as empty", R"(["/a.png","Alpha"])", {}, true},
        {"a bare text: read as empty", R"("Alpha")", {}, true},
        // Damaged: read as empty from the settings, but it leaves them whole (kept aside)
        // and what still reads of it is moved.
        {"not JSON", R"({"/a.png":"Alph)", {}, false, true},
        {"something after the dictionary", R"({"/a.png":"Alpha"} x)", {{"/a.png", "Alpha"}}, false, true},
        {"a broken number further on",
         R"({"/a.png":"Alpha","/b.png":1.})",
         {{"/a.png", "Alpha"}},
         false,
         true},
        {"a broken escape further on",
         R"({"/a.png":"Alpha","/b.png":"\x"})",
         {{"/a.png", "Alpha"}},
         false,
         true},
    };
    QObject owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is closed before its file is deleted, so each case starts with an empty
        // database and not with the entries of the case before.
        index.reset();
        QFile::remove(dir.filePath("TextIndex.sqlite"));
        index = openIndex();
        storeRaw("ocrTextIndex", c.stored);
        CaptureRecords records(settings, *index, nullptr, &owner);
        // Building the records has already started the move, and this waits for it to end. The key
        // is taken out of the settings later, when the main thread handles its events.
        records.waitForTextIndexMove();
        EXPECT_EQ(records.ocrTextIndex(), c.moved);
        // Must come before the events are processed, while the settings still hold the value. This
        // reader takes a damaged value as empty as a whole, unlike the move, which keeps the
        // entries it can still read.
        EXPECT_EQ(settingsTextIndex(settings), (c.damaged ? QMap<QString, QString>() : c.moved));
        // The settings lose the index on the main thread once it is in the database.
        QCoreApplication::processEvents();
        EXPECT_EQ(settings.contains("ocrTextIndex"), c.leftInSettings);
        if (c.damaged) {
            // Kept whole beside the settings, never lost.
            bool kept = false;
            // Files set aside by earlier cases are still in the folder, so the right one is found
            // by comparing contents and not by counting files.
            for (const QFileInfo& aside : QDir(dir.path()).entryInfoList({"ocrTextIndex.json.damaged-*"})) {
                QFile file(aside.filePath());
                kept = kept || (file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray(c.stored));
            }
            EXPECT_TRUE(kept);
        }
        // A second start finds nothing more to move and keeps what it has.
        CaptureRecords again(settings, *index, nullptr, &owner);
        // The same expectation holds when the value was left in the settings: reading it a second
        // time must add nothing.
        again.waitForTextIndexMove();
        EXPECT_EQ(again.ocrTextIndex(), c.moved);
    }

    // Moved again after a start that ended before the settings lost it: what the database
    // holds (indexed since) stays as it is.
    storeCaptureText(*index, "/a.png", "Indexed since");
    // The settings again offer "Alpha" for /a.png, but the database has a newer text for it. The
    // move fills in missing paths only, so /a.png keeps "Indexed since" and /b.png is added.
    storeRaw("ocrTextIndex", R"({"/a.png":"Alpha","/b.png":"Bravo"})");
    CaptureRecords records(settings, *index, nullptr, &owner);
    records.waitForTextIndexMove();
    EXPECT_EQ(records.ocrTextIndex(),
              (QMap<QString, QString>{{"/a.png", "Indexed since"}, {"/b.png", "Bravo"}}));
}

TEST_F(CaptureRecordsTest, AFailedMoveKeepsTheTextWhereItWaitsAndSearchable) {
    // An index that cannot store anything: every write fails.
    class FailingIndex : public TextIndexStore {
      public:
        void setText(const QString&, const QString&) override {}
        void addTexts(const QMap<QString, QString>&) override {}
        void addMissingTexts(const QMap<QString, QString>&, std::function<void(bool)> done) override {
            // Reports the failure at once, from inside the call, so the move must cope with an
            // answer that arrives before addMissingTexts has returned.
            done(false);
        }
        bool addTextsNow(const QMap<QString, QString>&) override { return false; }
        bool isEmpty() override { return true; }
        // Empty whatever was stored, so any text that the records return in this test must come
        // from the waiting file.
        QMap<QString, QString> texts() override { return {}; }
        void pathsContaining(const QString&, const std::function<bool(const QStringList&)>&) override {}
        QHash<QString, QString> textsOf(const QStringList&) override { return {}; }
    } failing;
    // With no data folder passed to the records, the waiting file lies in the same folder as the
    // settings file.
    const QString waiting = dir.filePath(WAITING_TEXT_INDEX_FILE);
    storeRaw("ocrTextIndex", R"({"/a.png":"Alpha"})");
    QObject owner;
    {
        CaptureRecords records(settings, failing, nullptr, &owner);
        records.waitForTextIndexMove();
        QCoreApplication::processEvents();
        // Out of the settings, into a file of its own, and found meanwhile.
        EXPECT_FALSE(settings.contains("ocrTextIndex"));
        EXPECT_TRUE(QFileInfo::exists(waiting));
        // The store itself holds nothing, so this entry shows that reads also cover the text still
        // waiting to be moved.
        EXPECT_EQ(records.ocrTextIndex(), (QMap<QString, QString>{{"/a.png", "Alpha"}}));
        EXPECT_FALSE(records.textIndex().isEmpty());
    }

    // Moved by the next start that can store it; the file then goes.
    {
        QObject shortLived;
        // Uses the real index, and the settings no longer hold the key. The entry can only come
        // from the waiting file left by the failed start.
        CaptureRecords moved(settings, *index, nullptr, &shortLived);
        moved.waitForTextIndexMove();
        EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}}));
        EXPECT_FALSE(QFileInfo::exists(waiting));
    }

    // Records that go before the main queue has taken the index out of the settings
    // take it out as they go: it is in the database.
    storeRaw("ocrTextIndex", R"({"/b.png":"Bravo"})");
    {
        QObject shortLived;
        CaptureRecords moved(settings, *index, nullptr, &shortLived);
        // No events are processed before the records are destroyed at the end of this block, so
        // their destructor has to do the removal that the main thread would have done.
        moved.waitForTextIndexMove();
    }
    EXPECT_FALSE(settings.contains("ocrTextIndex"));
    EXPECT_FALSE(QSettings(settings.path(), QSettings::IniFormat).contains("ocrTextIndex"));
    EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}, {"/b.png", "Bravo"}}));
}

// Run as the app starts (settings, then the database in the data folder, then the
// records with the move): whatever becomes of the database, the first start takes an
// earlier index out of the settings file in one write, the search finds its entries,
// and so does the next start.
TEST_F(CaptureRecordsTest, AnEarlierIndexOutlivesEveryDatabaseItCouldNotBeStoredIn) {
    const QString folder = dir.filePath("data/Caselume");
    const QString database = folder + "/TextIndex.sqlite";
    const QString elsewhere = dir.filePath("elsewhere");
    const QString besideDatabase = folder + "/" + WAITING_TEXT_INDEX_FILE;
    const QString besideSettings = dir.filePath(WAITING_TEXT_INDEX_FILE);
    // Limits the database to 24 pages. Once it needs more, SQLite answers as it does on a full
    // disk, so the case needs no disk that is really full.
    const auto fullDisk = [](sqlite3* db) {
        sqlite3_exec(db, "PRAGMA max_page_count = 24", nullptr, nullptr, nullptr);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        // Whether the store must fall back to memory. The full disk case expects false: the
        // database opens, and only storing the texts fails.
        bool inMemory;
        // Where the text waits after the first start; none once it is in the database.
        QString waitsIn;
        SqliteTextIndex::ConnectionSetUp setUp = {};
        // Giving a folder to another user takes root rights, so the case is skipped for other
        // users.
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"a database that can be used", [] {}, false, {}},
        {"a link as the database",
         [&] {
             // Creates the empty target of the link. The temporary QFile closes it at once, and
             // its size of 0 is checked at the end of each start.
             QFile(elsewhere).open(QIODevice::WriteOnly);
             ASSERT_EQ(
                 symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(database).constData()),
                 0);
         },
         true, besideSettings},
        {"a folder of another user",
         [&] {
             ASSERT_EQ(lchown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
             // Open to everybody, so it is the owner of the folder and not its permissions that
             // must make the store refuse it.
             chmod(QFile::encodeName(folder).constData(), 0777);
         },
         true,
         besideSettings,
         {},
         true},
        {"no folder can be made",
         [&] {
             // A plain file takes the place of the folder, so neither the folder nor a database
             // inside it can be created.
             QDir(folder).removeRecursively();
             QFile(folder).open(QIODevice::WriteOnly);
         },
         true, besideSettings},
        {"a full disk", [] {}, false, besideDatabase, fullDisk},
    };
    QString json = QStringLiteral("{");
    QMap<QString, QString> earlier;
    // The repeated texts come to 349,000 characters, from 1,000 for a one-digit number to 1,200
    // for a three-digit one. At SQLite's usual page size of 4096 bytes, 24 pages hold about 98,000
    // bytes, so the full disk case must run out of room.
    for (int n = 0; n < 300; ++n) {
        const QString path = QStringLiteral("/shots/%1.png").arg(n);
        earlier.insert(path, QStringLiteral("Receipt %1 ").arg(n).repeated(100));
        json += QStringLiteral("%1\"%2\":\"%3\"").arg(QLatin1String(n ? "," : ""), path, earlier.value(path));
    }
    earlier.insert("/shots/bottle.png", QStringLiteral("Blue Bottle Café"));
    // The JSON spells the last letter as an escape while the expected map holds the letter itself,
    // so the move has to decode it. This is also the one entry that the search below should find.
    json += QStringLiteral(",\"/shots/bottle.png\":\"Blue Bottle Caf\\u00e9\"}");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;
        // Clears whatever the case before left: a plain file in place of the folder, a link
        // target, a database or a waiting file. Removing a folder this way just fails, and the
        // recursive removal below then deals with it.
        QFile::remove(folder);
        QFile::remove(elsewhere);
        QDir(dir.filePath("data")).removeRecursively();
        QFile::remove(besideSettings);
        QDir().mkpath(folder);
        // Runs after the folder exists, because some cases put a link into it, change its owner or
        // replace it.
        c.make();
        storeRaw("ocrTextIndex", json);

        // The settings are filled once, before both starts. At the next start the key is already
        // gone, so the entries must come from the database or from the waiting file.
        for (const char* start : {"first start", "next start"}) {
            SCOPED_TRACE(start);
            Settings startSettings(settings.path());
            // Declared before the records, which refer to it and to the settings, so that the
            // records are destroyed first at the end of each start.
            SqliteTextIndex startIndex(database, foldedForSearch, c.setUp);
            QObject owner;
            CaptureRecords records(startSettings, startIndex, nullptr, &owner, folder);
            records.waitForTextIndexMove();
            ASSERT_TRUE(processEventsUntil([&] { return !startSettings.contains("ocrTextIndex"); }));
            EXPECT_EQ(startIndex.inMemory(), c.inMemory);

            // Reads the raw bytes of the file, not the settings' view of it. All 300 generated
            // texts contain "Receipt", so any leftover of the old value would show.
            QFile stored(startSettings.path());
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            EXPECT_FALSE(stored.readAll().contains("Receipt")) << "the settings file holds no old value";

            std::vector<SearchResult> found;
            // The query is in lower case and has no accent, while the text reads "Blue Bottle
            // Café". One match shows that text is folded in the same way whether it comes from the
            // database or from the waiting file.
            const SearchEnd end = searchCaptures(
                "bottle cafe", records.textIndex(), {}, [](const QString&) { return true; },
                [&](std::vector<SearchResult>&& batch) {
                    found.insert(found.end(), batch.begin(), batch.end());
                    // True asks for more batches, so the single result checked below is the
                    // outcome of the full search.
                    return true;
                });
            EXPECT_FALSE(end.noCandidates);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found.front().path, "/shots/bottle.png");
            EXPECT_EQ(records.ocrTextIndex(), earlier);

            for (const QString& waiting : {besideDatabase, besideSettings}) {
                // At most one of the two places may hold a waiting file. Where the case names
                // none, the text is in the database and neither file may exist.
                EXPECT_EQ(QFileInfo(waiting).isFile(), waiting == c.waitsIn) << waiting.toStdString();
                if (waiting == c.waitsIn) {
                    struct stat info {};
                    ASSERT_EQ(stat(QFile::encodeName(waiting).constData(), &info), 0);
                    // The index holds text read from the user's captures, so its waiting file may
                    // be read and written by its owner and by nobody else.
                    EXPECT_EQ(info.st_mode & 0777, 0600u);
                }
            }
            // The target exists in the link case alone. It must still be empty after the start,
            // which shows that the store did not follow the link.
            if (QFileInfo(elsewhere).isFile()) {
                EXPECT_EQ(QFileInfo(elsewhere).size(), 0) << "nothing written through the link";
            }
        }
    }
}

TEST(TextIndexMoveRoom, AWaitingIndexIsTakenInOnlyWithRoomForTheDatabase) {
    struct Case {
        qint64 available;
        qint64 fileBytes;
        bool room;
    };
    // A 64-bit constant, because the products are large: 100,000 MB is 104,857,600,000 bytes, far
    // beyond what a 32-bit int can hold.
    const qint64 MB = 1024 * 1024;
    // For a file of 100 MB the limit lies at eight times its size: 799 MB free is refused and 800
    // MB is enough. An empty file has room even when nothing is free, since 0 is not less than 0.
    const std::vector<Case> cases = {
        {0, 0, true},
        {2 * MB, 100 * MB, false},
        {100 * MB, 100 * MB, false},
        {799 * MB, 100 * MB, false},
        {800 * MB, 100 * MB, true},
        {100'000 * MB, 100 * MB, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasRoomToMove(c.available, c.fileBytes), c.room) << c.available << " " << c.fileBytes;
}

TEST(RecognizedTextJoin, LinesAreJoinedBySingleLineFeeds) {
    struct Case {
        const char* name;
        QStringList lines;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"no lines", {}, ""},
        {"one line", {"Caselume"}, "Caselume"},
        {"several lines, none at the end",
         {"Caselume 2026", "Invoice", "Total: 42"},
         "Caselume 2026\nInvoice\nTotal: 42"},
    };
    for (const Case& c : cases) {
        RecognizedText text;
        // Every line gets an empty rectangle, so the result depends on the order of the lines and
        // not on where they stood in the image.
        for (const QString& line : c.lines)
            text.lines.push_back({line, QRect()});
        EXPECT_EQ(text.joinedText(), c.expected) << c.name;
    }
}

TEST_F(CaptureRecordsTest, IndexingStoresTheRecognisedTextOnTheMainThread) {
    FakeTextRecognizer recognizer({"Caselume 2026", "Invoice"});
    TextRecognitionPool pool(recognizer);
    QObject controller;
    const QString path = writeImage("iPhone Mockup.png");

    std::optional<bool> found;
    // Returns before the text is known when the image can be read. The callback then runs on the
    // thread of the controller, which is why the test has to keep turning events until it has an
    // answer.
    indexCaptureText(*index, pool, path, &controller, [&](bool f) {
        EXPECT_EQ(QThread::currentThread(), controller.thread());
        found = f;
    });
    ASSERT_TRUE(processEventsUntil([&] { return found.has_value(); }));
    EXPECT_TRUE(*found);
    EXPECT_EQ(index->texts().value(path), "Caselume 2026\nInvoice");

    // Indexed again without text: the entry goes.
    recognizer.setLines({});
    // Without this the old answer would end the next wait at once, and the checks below would look
    // at the first run's result.
    found.reset();
    indexCaptureText(*index, pool, path, &controller, [&](bool f) { found = f; });
    ASSERT_TRUE(processEventsUntil([&] { return found.has_value(); }));
    // Recognition that works but finds no text gives false and removes the entry. A recogniser
    // that cannot run also gives false but leaves the index as it was, as the next test shows.
    EXPECT_FALSE(*found);
    EXPECT_FALSE(index->texts().contains(path));
}

TEST_F(CaptureRecordsTest, IndexingFailuresLeaveTheIndexAlone) {
    FakeTextRecognizer recognizer({"Hello"});
    TextRecognitionPool pool(recognizer);
    QObject controller;
    storeCaptureText(*index, "/kept.png", "Kept");
    const QMap<QString, QString> before = index->texts();

    // Not an image, or no file at all: false before the call returns, nothing recognised.
    QFile notImage(dir.filePath("notes.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("not an image");
    notImage.close();
    // Neither path can be loaded as an image, so the callback runs inside the call itself. No
    // events are processed here, and the answer must already be there on the next line.
    for (const QString& path : {notImage.fileName(), dir.filePath("vanished.png")}) {
        std::optional<bool> found;
        indexCaptureText(*index, pool, path, &controller, [&](bool f) { found = f; });
        ASSERT_TRUE(found.has_value()) << path.toStdString();
        EXPECT_FALSE(*found);
    }
    // The image is loaded before the recogniser is asked, so files that cannot be read cost no
    // recognition.
    EXPECT_EQ(recognizer.calls(), 0);

    // A recogniser that cannot run.
    recognizer.setBroken(true);
    std::optional<bool> found;
    const QString image = writeImage("a.png");
    indexCaptureText(*index, pool, image, &controller, [&](bool f) { found = f; });
    // Unlike an unreadable image, this failure appears during recognition, so the answer comes
    // back through the event loop.
    ASSERT_TRUE(processEventsUntil([&] { return found.has_value(); }));
    EXPECT_FALSE(*found);
    EXPECT_EQ(index->texts(), before);

    // The controller gone before the result comes back: nothing is stored or called.
    recognizer.setBroken(false);
    bool called = false;
    {
        QObject shortLived;
        indexCaptureText(*index, pool, image, &shortLived, [&](bool) { called = true; });
        // Recognition has ended here but its result has not been delivered, as no events were
        // handled. The receiver is destroyed at the end of this block, so the delivery below finds
        // nobody to call.
        pool.waitForDone();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    // The index is written on the way back to the controller and not by the recognition itself, so
    // a result without a receiver leaves no entry.
    EXPECT_EQ(index->texts(), before);
}

TEST_F(CaptureRecordsTest, ManyIndexingJobsKeepEachOthersEntries) {
    FakeTextRecognizer recognizer({"Same text"});
    TextRecognitionPool pool(recognizer);
    QObject controller;
    constexpr int FILES = 24;
    int finished = 0;
    for (int n = 0; n < FILES; ++n)
        indexCaptureText(*index, pool, writeImage(QStringLiteral("%1.png").arg(n)), &controller,
                         [&](bool) { ++finished; });
    ASSERT_TRUE(processEventsUntil([&] { return finished == FILES; }));
    // All files give the same text, so the count shows that entries are kept by path and that
    // equal texts are not merged.
    EXPECT_EQ(index->texts().size(), FILES);
}

// A store that stores each batch of a move in a real index but holds back its
// completion, so that the test says when the move may go on.
class HeldIndex : public TextIndexStore {
  public:
    // Keeps a reference and does not own the store, so the wrapped index must outlive this object.
    explicit HeldIndex(TextIndexStore& stored)
        : stored_(stored) {}
    void setText(const QString& path, const QString& text) override { stored_.setText(path, text); }
    void addTexts(const QMap<QString, QString>& texts) override { stored_.addTexts(texts); }
    // The wrapped store writes the batch first. Its completion is then put in a list instead of
    // being passed on, so the batch can be read from the index while the move still waits. The
    // texts and the callback are captured by copy because the completion may run after this call
    // has returned.
    void addMissingTexts(const QMap<QString, QString>& texts, std::function<void(bool)> done) override {
        stored_.addMissingTexts(texts, [this, texts, done](bool stored) {
            std::lock_guard lock(mutex_);
            batches_.push_back(texts);
            // The test can turn a stored batch into a failed one, but a batch that really failed
            // stays failed whatever release is given.
            held_.push_back([done, stored](bool succeed) { done(stored && succeed); });
        });
    }
    bool addTextsNow(const QMap<QString, QString>& texts) override { return stored_.addTextsNow(texts); }
    bool isEmpty() override { return stored_.isEmpty(); }
    QMap<QString, QString> texts() override { return stored_.texts(); }
    void pathsContaining(const QString& query,
                         const std::function<bool(const QStringList&)>& chunk) override {
        stored_.pathsContaining(query, chunk);
    }
    QHash<QString, QString> textsOf(const QStringList& paths) override { return stored_.textsOf(paths); }
    bool inMemory() override { return stored_.inMemory(); }
    QString folded(const QString& text) override { return stored_.folded(text); }

    size_t batchCount() {
        std::lock_guard lock(mutex_);
        return batches_.size();
    }
    // Hands out a copy made under the lock, so the caller can go through it while further batches
    // arrive.
    std::vector<QMap<QString, QString>> batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    // Lets the move go on past the batch stored last, as stored or as failed.
    void release(bool succeed) {
        std::function<void(bool)> done;
        {
            std::lock_guard lock(mutex_);
            done = held_.back();
        }
        // Called with the lock released. The move may go straight on to its next batch, whose
        // completion takes the same mutex, and std::mutex must not be locked twice by one thread.
        done(succeed);
    }

  private:
    TextIndexStore& stored_;
    // Guards the two lists below: they are filled where the store reports completion and read by
    // the test on the main thread.
    std::mutex mutex_;
    std::vector<QMap<QString, QString>> batches_;
    std::vector<std::function<void(bool)>> held_;
};

// A large index moves batch by batch: the next batch is read only once the one before is
// stored, what is stored answers reads meanwhile, and the file it waits in goes only
// when the last batch is stored; a failed batch ends the move and leaves the file.
TEST_F(CaptureRecordsTest, ALargeIndexMovesBatchByBatch) {
    // Two full batches and one entry more, so the move needs exactly three and the last one holds
    // a single text.
    const int entries = 2 * TEXT_INDEX_MOVE_BATCH + 1;
    QString json = QStringLiteral("{");
    for (int n = 0; n < entries; ++n)
        json += QStringLiteral("%1\"/shots/%2.png\":\"Receipt %2\"").arg(n ? "," : "").arg(n);
    storeRaw("ocrTextIndex", json + QLatin1Char('}'));
    const QString waiting = dir.filePath(WAITING_TEXT_INDEX_FILE);
    // Turns events for a full 100 milliseconds with no condition to end it early. It is used
    // before checking that something did not happen, to give an unwanted batch or removal the time
    // to show.
    const auto settle = [] {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    for (const bool failSecond : {false, true}) {
        SCOPED_TRACE(failSecond ? "the second batch fails" : "every batch stored");
        index.reset();
        QFile::remove(dir.filePath("TextIndex.sqlite"));
        index = openIndex();
        HeldIndex held(*index);
        QObject owner;
        CaptureRecords records(settings, held, nullptr, &owner);

        ASSERT_TRUE(processEventsUntil([&] { return held.batchCount() == 1; }));
        settle();
        EXPECT_EQ(held.batchCount(), 1u) << "no batch is read before the one before is stored";
        qsizetype found = 0;
        // Asks the real index directly, not the records, so the text in the waiting file cannot
        // add to the count. The query has to be folded by the caller, and as every text contains
        // "Receipt", the count equals the number of entries stored so far.
        index->pathsContaining(foldedForSearch("receipt"), [&](const QStringList& paths) {
            found += paths.size();
            return true;
        });
        EXPECT_EQ(found, TEXT_INDEX_MOVE_BATCH);
        // Out of the settings at once; its file goes only once every batch is stored.
        EXPECT_FALSE(settings.contains("ocrTextIndex"));
        EXPECT_TRUE(QFileInfo::exists(waiting));
        held.release(true);

        ASSERT_TRUE(processEventsUntil([&] { return held.batchCount() == 2; }));
        if (failSecond) {
            // The second batch is in the database, but the move is told that it failed. It must
            // then stop without reading the third, so the count stays at 2 and the file is kept
            // for a later start.
            held.release(false);
            records.waitForTextIndexMove();
            settle();
            EXPECT_EQ(held.batchCount(), 2u);
            EXPECT_TRUE(QFileInfo::exists(waiting));
            QFile::remove(waiting);
            storeRaw("ocrTextIndex", json + QLatin1Char('}'));
            continue;
        }
        held.release(true);
        ASSERT_TRUE(processEventsUntil([&] { return held.batchCount() == 3; }));
        settle();
        // All three batches are stored by now, but the third has not been confirmed. The file must
        // wait for that confirmation and not merely for the last batch to be handed over.
        EXPECT_TRUE(QFileInfo::exists(waiting));
        held.release(true);
        ASSERT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(waiting); }));

        QMap<QString, QString> all;
        for (const QMap<QString, QString>& batch : held.batches()) {
            EXPECT_LE(batch.size(), TEXT_INDEX_MOVE_BATCH);
            all.insert(batch);
        }
        // Merging the batches by path gives the full number only if no entry was left out. The
        // next check looks at the very last one, which travels alone in the third batch.
        EXPECT_EQ(all.size(), entries);
        EXPECT_EQ(all.value(QStringLiteral("/shots/%1.png").arg(entries - 1)),
                  QStringLiteral("Receipt %1").arg(entries - 1));
        EXPECT_EQ(index->texts(), all);
        // The move took the value out of the settings, so it is put back for the round in which
        // the second batch fails.
        storeRaw("ocrTextIndex", json + QLatin1Char('}'));
    }
}

// What happened and why come first, the path last: a bar too narrow for the whole line
// still shows the reason.
TEST(TextIndexTroubleMessages, EachKindSaysWhatHappenedAndWhyBeforeWhere) {
    struct Case {
        TextIndexTrouble trouble;
        const char* message;
    };
    // How much of the path is shown differs by kind. A file set aside or one that cannot be
    // written is named without its folder, the memory-only and read-only messages give the full
    // path, and the disk-full message gives none.
    const std::vector<Case> cases = {
        {{TextIndexTrouble::setAside, "/d/Caselume/TextIndex.sqlite.set-aside-20261217T101500.000Z"},
         "Text index was damaged — the entries that still read are brought back — set aside as "
         "TextIndex.sqlite.set-aside-20261217T101500.000Z"},
        {{TextIndexTrouble::notOurs, "/d/Caselume"},
         "Text index kept in memory only — its folder or file is not yours — /d/Caselume"},
        {{TextIndexTrouble::cannotOpen, "/d/Caselume"},
         "Text index kept in memory only — its file can't be used — /d/Caselume"},
        {{TextIndexTrouble::readOnly, "/d/Caselume/TextIndex.sqlite"},
         "Text index is read-only — new captures are searchable until you quit — "
         "/d/Caselume/TextIndex.sqlite"},
        {{TextIndexTrouble::diskFull, "/d/Caselume/TextIndex.sqlite"},
         "Text index can't be saved — disk full?"},
        {{TextIndexTrouble::cannotWrite, "/d/Caselume/TextIndex.sqlite"},
         "Text index can't be saved — the file can't be written — TextIndex.sqlite"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textIndexTroubleMessage(c.trouble), QString::fromUtf8(c.message)) << c.message;

    // The count changes the wording: several entries "are kept", one "is kept", and zero becomes
    // "no entry could be read".
    EXPECT_EQ(
        earlierTextIndexDamagedMessage(2, "/d/Caselume/ocrTextIndex.json.damaged-20261218T081500.000Z"),
        QString::fromUtf8("Earlier text index was damaged — 2 entries that still read are kept — set aside "
                          "as /d/Caselume/ocrTextIndex.json.damaged-20261218T081500.000Z"));
    EXPECT_EQ(
        earlierTextIndexDamagedMessage(1, "/d/x"),
        QString::fromUtf8("Earlier text index was damaged — 1 entry that still reads is kept — set aside "
                          "as /d/x"));
    EXPECT_EQ(
        earlierTextIndexDamagedMessage(0, "/d/x"),
        QString::fromUtf8("Earlier text index was damaged — no entry could be read — set aside as /d/x"));
    EXPECT_EQ(earlierTextIndexWaitsMessage("/d/Caselume/ocrTextIndex.json"),
              QString::fromUtf8("Earlier text index not stored yet — disk full — searched meanwhile from "
                                "/d/Caselume/ocrTextIndex.json"));
}

// An index found damaged where it waits: what still reads is stored and searched, the
// file is kept under a name of its own, and the user hears of it, once.
TEST_F(CaptureRecordsTest, ADamagedWaitingIndexKeepsWhatStillReadsAndIsToldOnce) {
    struct Case {
        const char* name;
        QByteArray file;
        QMap<QString, QString> kept;
        QString told; // before the path
    };
    // In the first case /b.png has an invalid escape and /d.png is cut off, while /c.png after the
    // bad escape still reads. Two entries are kept, so reading must go on past a faulty value and
    // not stop at it.
    const std::vector<Case> cases = {
        {"cut short, with a bad escape",
         R"({"/a.png":"Alpha","/b.png":"Br\qavo","/c.png":"Caf\u00e9","/d.png":"Del)",
         {{"/a.png", "Alpha"}, {"/c.png", "Café"}},
         "Earlier text index was damaged — 2 entries that still read are kept — set aside as "},
        {"nothing reads",
         R"({"/a.png":"Al)",
         {},
         "Earlier text index was damaged — no entry could be read — set aside as "},
    };
    const QString waitingFile = dir.filePath(WAITING_TEXT_INDEX_FILE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        index.reset();
        QFile::remove(dir.filePath("TextIndex.sqlite"));
        index = openIndex();
        QFile file(waitingFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();

        // Lives outside the loop over the starts, so it gathers the messages of both and must
        // still hold just one after the second.
        QStringList told;
        for (const char* start : {"first start", "next start"}) {
            SCOPED_TRACE(start);
            QObject owner;
            // As the controller starts: the records, then its bar wired to the store.
            CaptureRecords records(settings, *index, nullptr, &owner);
            // Connected after the records have already begun the move. A message that comes up
            // before this line has to be kept for the handler, or the user would not hear of the
            // damage.
            flashTextIndexTrouble(*index, &owner, [&](const QString& message) { told << message; });
            records.waitForTextIndexMove();
            processEventsUntil([&] { return !told.isEmpty(); });
            ASSERT_EQ(told.size(), 1) << "told at the first start only";
            ASSERT_TRUE(told.front().startsWith(c.told)) << told.front().toStdString();
            EXPECT_EQ(records.ocrTextIndex(), c.kept);
            EXPECT_EQ(index->texts(), c.kept) << "stored";
            EXPECT_FALSE(QFileInfo::exists(waitingFile));
            // Kept whole, never deleted.
            QFile aside(told.front().mid(c.told.size()));
            EXPECT_TRUE(aside.fileName().startsWith(waitingFile + ".damaged-"))
                << aside.fileName().toStdString();
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), c.file);
        }
    }
}

// A start that puts the earlier index off for want of room says so, and why.
TEST_F(CaptureRecordsTest, AnEarlierIndexPutOffForWantOfRoomIsToldWithItsReason) {
    storeRaw("ocrTextIndex", R"({"/a.png":"Alpha"})");
    QObject owner;
    // Joins the index with the text still waiting, so that reads cover both. The move gets the
    // bare index to write to and this object for what it could not store yet.
    TextIndexWithWaiting waiting(*index);
    for (const char* start : {"first start", "next start"}) {
        SCOPED_TRACE(start);
        // The message may come from the move's own thread, so the list is locked both where it is
        // filled and where it is read.
        std::mutex mutex;
        QStringList told;
        {
            // Built directly and not through CaptureRecords, because this lets the test pass its
            // own measure of free space. Zero bytes free is too little for a file that is not
            // empty, so the move is put off.
            TextIndexMove move(
                settings, *index, waiting, {}, &owner,
                [&](const QString& message) {
                    std::lock_guard lock(mutex);
                    told << message;
                },
                [](const QString&) { return std::optional<qint64>(0); });
            move.waitForDone();
        }
        std::lock_guard lock(mutex);
        // The list is new for each start, so the reason is given every time the move is put off,
        // unlike the damage message, which is given once.
        EXPECT_EQ(told, QStringList{earlierTextIndexWaitsMessage(dir.filePath(WAITING_TEXT_INDEX_FILE))});
        EXPECT_TRUE(index->isEmpty());
        EXPECT_EQ(waiting.texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}})) << "searched meanwhile";
    }
}

// The first start over an earlier index: a settings write made before the index has
// left the settings file does not rewrite it (it may be a hundred megabytes), and the
// file keeps it until its text is safe in a file of its own, so a kill loses nothing.
TEST_F(CaptureRecordsTest, ASettingsWriteWhileTheEarlierIndexLeavesNeitherRewritesNorLosesIt) {
    const QString stored = QStringLiteral(R"({"/a.png":"Alpha"})");
    const QString waitingFile = dir.filePath(WAITING_TEXT_INDEX_FILE);
    // Opens the file anew for each question, so the answers come from what is stored there and not
    // from values that the settings object still holds back.
    const auto onDisk = [&] { return std::make_unique<QSettings>(settings.path(), QSettings::IniFormat); };
    for (const bool quitFirst : {false, true}) {
        SCOPED_TRACE(quitFirst ? "the records go before the main queue turns" : "the main queue turns");
        storeRaw("ocrTextIndex", stored);
        QFile::remove(waitingFile);
        // Gives the key a known old value, so a write that is held back can be told from one that
        // has reached the file.
        storeRaw("askWhereToSave", "true");
        QObject owner;
        auto records = std::make_unique<CaptureRecords>(settings, *index, nullptr, &owner);
        settings.setBoolean("askWhereToSave", false);
        // The new value is held in memory and reads must already return it, although the file
        // still says "true".
        EXPECT_EQ(settings.boolean("askWhereToSave"), false) << "read back as written";
        // A kill now: the file still holds the index, and the write costs no rewrite.
        EXPECT_EQ(onDisk()->value("ocrTextIndex").toString(), stored);
        EXPECT_EQ(onDisk()->value("askWhereToSave").toString(), "true");

        records->waitForTextIndexMove();
        if (quitFirst) {
            // Destroying the records must do both jobs that the main thread would otherwise do:
            // take the index out of the file and write the held value.
            records.reset();
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return !onDisk()->contains("ocrTextIndex"); }));
        }
        EXPECT_FALSE(onDisk()->contains("ocrTextIndex"));
        EXPECT_EQ(onDisk()->value("askWhereToSave").toString(), "false");
        // In the second round the database already holds this entry from the first, and moving it
        // again changes nothing.
        EXPECT_EQ(index->texts(), (QMap<QString, QString>{{"/a.png", "Alpha"}}));
        // Writes go straight to the file again.
        settings.setBoolean("askWhereToSave", true);
        EXPECT_EQ(onDisk()->value("askWhereToSave").toString(), "true");
    }
}

// A value the move cannot take out (no dictionary) stays, and held writes then reach the
// file with it.
TEST_F(CaptureRecordsTest, WritesHeldForAValueThatStaysReachTheFile) {
    storeRaw("ocrTextIndex", R"(["not","a","dictionary"])");
    QObject owner;
    CaptureRecords records(settings, *index, nullptr, &owner);
    // Made while the move has not yet settled what happens to the old value, so it is held back
    // like the write in the test above.
    settings.setText("lastSaveDirectory", "/tmp/shots");
    records.waitForTextIndexMove();
    // The held write has to be let go when the move ends without removing anything. If it were
    // tied to the removal of the old value, it would not reach the file here.
    ASSERT_TRUE(processEventsUntil(
        [&] { return QSettings(settings.path(), QSettings::IniFormat).contains("lastSaveDirectory"); }));
    EXPECT_TRUE(QSettings(settings.path(), QSettings::IniFormat).contains("ocrTextIndex"));
}

TEST_F(CaptureRecordsTest, TroubleMetOnTheStoresThreadIsFlashedOnTheMainThread) {
    // A store whose handler is called from a thread of its own.
    class TroubledIndex : public HeldIndex {
      public:
        using HeldIndex::HeldIndex;
        // Keeps the handler instead of using it, so the test can choose the thread on which
        // trouble is reported.
        void setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) override {
            handler_ = std::move(handler);
        }
        std::function<void(const TextIndexTrouble&)> handler_;
    } troubled(*index);
    QObject owner;
    QStringList flashed;
    flashTextIndexTrouble(troubled, &owner, [&](const QString& message) {
        // Runs for each message and shows that it was passed over to the owner's thread, although
        // the trouble was reported on another.
        EXPECT_EQ(QThread::currentThread(), owner.thread());
        flashed << message;
    });
    std::unique_ptr<QThread> store(QThread::create([&] {
        troubled.handler_({TextIndexTrouble::diskFull, dir.filePath("TextIndex.sqlite")});
    }));
    store->start();
    // The reporting thread has ended before any events are handled, so the message must have been
    // queued for the owner and not depend on that thread still running.
    ASSERT_TRUE(store->wait(5000));
    ASSERT_TRUE(processEventsUntil([&] { return !flashed.isEmpty(); }));
    // The expected message is built without a path and still matches, because the disk-full
    // message does not mention one.
    EXPECT_EQ(flashed, QStringList{textIndexTroubleMessage({TextIndexTrouble::diskFull, {}})});
}

TEST(TextRecognitionPool, NeverRunsMoreEnginesThanCores) {
    FakeTextRecognizer recognizer;
    // The expected limit is the number of cores, raised to at least 1 and then capped at
    // MAX_ENGINES. Deriving it here lets the test pass on machines of different size.
    const int cores = std::min(std::max(1, QThread::idealThreadCount()), TextRecognitionPool::MAX_ENGINES);
    EXPECT_EQ(TextRecognitionPool(recognizer).maxThreadCount(), cores);
    EXPECT_EQ(TextRecognitionPool(recognizer, 1).maxThreadCount(), 1);
    // Asking for more than the limit gives the limit, while a smaller request, such as the 1
    // above, is taken as it is.
    EXPECT_EQ(TextRecognitionPool(recognizer, cores * 4).maxThreadCount(), cores);
}

} // namespace
