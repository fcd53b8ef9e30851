// The text search over a year of captures: 100,000 indexed captures of 200 to 2,000
// characters, each file on disk, searched through the search window as the app does.
// Each query is timed from the command to its complete list, beside the bare SQLite query
// that returns the same rows' paths, in turns first in the same run; the counters also
// give how soon the first rows were listed and the longest the main thread was kept
// from its events meanwhile (the window painting included). A newer query typed while a
// one-character query is still being answered is timed beside the same query alone, over
// the index and over a copy of it made before the letter index, still being added to it
// (so that one character scans every row). A last measure gives the memory the window holds with 100,000
// results beside the same window with 20.
#include "library/CaptureLibrary.h"
#include "library/CaptureSearch.h"
#include "library/SearchWindow.h"
#include "library/TextSearch.h"
#include "platform/Memory.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"
#include "shell/AppDelegate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchSupport.h"

#include <memory>

namespace {

using namespace benchsupport;

constexpr int ENTRIES = 100'000;

// Screen-like words, 200 to 2,000 characters: every text opens with "Delivery", one in
// 5,000 also names a city.
QString screenText(QRandomGenerator& random, int index) {
    static const char* words[] = {"order", "total",  "receipt", "settings", "message", "photo", "cafe",
                                  "délai", "Straße", "account", "profile",  "search",  "today", "invoice",
                                  "会議",  "2024",   "12:45",   "Wi-Fi",    "battery", "inbox", "€19.99"};
    const int length = 200 + random.bounded(1801);
    QString text = QStringLiteral("Delivery ");
    while (text.size() < length) {
        text += QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
        text += random.bounded(8) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    if (index % 5000 == 4321) text += QStringLiteral(" Blue Bottle Café, Kyōto");
    return text;
}

// The library, made once: the files, the index beside them, a history of 50.
struct Library {
    QTemporaryDir folder;
    QString indexFile = folder.filePath(QStringLiteral("TextIndex.sqlite"));
    QStringList history;

    Library() {
        QRandomGenerator random(7);
        SqliteTextIndex index(indexFile, foldedForSearch);
        QMap<QString, QString> batch;
        for (int i = 0; i < ENTRIES; ++i) {
            const QString path = folder.filePath(QStringLiteral("capture %1.png").arg(i));
            QFile(path).open(QIODevice::WriteOnly);
            batch.insert(path, screenText(random, i));
            if (batch.size() == 5000) index.addTextsNow(std::exchange(batch, {}));
            if (i >= ENTRIES - 50) history.prepend(path);
        }
        index.addTextsNow(batch);
    }
};

Library& library() {
    static Library made;
    return made;
}

// The layout of an index made before the letter index.
const char* const EARLIER_LAYOUT = R"sql(
CREATE TABLE entries(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
                     text TEXT NOT NULL, folded TEXT NOT NULL);
CREATE VIRTUAL TABLE search USING fts5(
    folded, name, content='entries', content_rowid='id', tokenize='trigram case_sensitive 1');
CREATE TRIGGER entries_added AFTER INSERT ON entries BEGIN
    INSERT INTO search(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
CREATE TABLE folding(sample TEXT NOT NULL, first INTEGER, last INTEGER);
)sql";

// The library's index copied into that layout, once: a store opening it adds every row to
// the letter index in the background (more than a minute), and meanwhile scans for
// queries of one or two characters.
QString earlierIndexFile() {
    static const QString file = [] {
        Library& from = library();
        const QString made = from.folder.filePath(QStringLiteral("EarlierTextIndex.sqlite"));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(made).constData(), &db);
        sqlite3_exec(db, EARLIER_LAYOUT, nullptr, nullptr, nullptr);
        char* attach = sqlite3_mprintf("ATTACH %Q AS library", QFile::encodeName(from.indexFile).constData());
        sqlite3_exec(db, attach, nullptr, nullptr, nullptr);
        sqlite3_free(attach);
        sqlite3_exec(db,
                     "BEGIN; INSERT INTO entries SELECT id, path, name, text, folded FROM library.entries; "
                     "INSERT INTO folding SELECT * FROM library.folding; COMMIT; DETACH library",
                     nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return made;
    }();
    return file;
}

// Rows of the index at `file` not yet in its letter index.
int pairBacklog(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT coalesce(sum(last - first + 1), 0) FROM pairs_backlog", -1, &statement,
                       nullptr);
    const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return rows;
}

// The controller over the library, its search window open on the empty query.
struct App {
    std::unique_ptr<AppDelegate> app;

    explicit App(const QString& indexFile = library().indexFile) {
        Library& from = library();
        Platform platform = Platform::null();
        platform.settings = std::make_unique<Settings>(from.folder.filePath(QStringLiteral("Caselume.conf")));
        QJsonArray history;
        double date = 1.7e9;
        for (const QString& path : from.history)
            history.append(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("date"), date--}});
        platform.settings->setJson(QStringLiteral("captureHistory"), history);
        platform.textIndexPath = indexFile;
        platform.picturesPath = from.folder.filePath(QStringLiteral("Pictures"));
        app = std::make_unique<AppDelegate>(std::move(platform));
    }
    CaptureSearch& search() const { return app->library().search(); }
    int rows() const { return search().ocrSearchWindow()->resultList()->model()->rowCount(); }
};

struct Timing {
    double complete = 0;  // to the whole list
    double firstRows = 0; // to the first rows listed (or the end, when none)
    double longestBlock = 0;
    int rows = 0;
};

// Runs the event loop as the app would while `query` is searched.
Timing searchFor(App& app, const QString& query, bool openWindow = false) {
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    const double start = secondsOf([&] {
        if (openWindow) {
            if (SearchWindow* window = app.search().ocrSearchWindow()) window->queryField()->clear();
            app.search().searchOCRLibrary();
        } else {
            app.search().ocrSearchWindow()->queryField()->setText(query);
            app.search().refreshOCRResults();
        }
    });
    timing.longestBlock = start;
    bool listed = false;
    while (app.search().isSearching()) {
        timing.longestBlock = std::max(
            timing.longestBlock, secondsOf([] { QCoreApplication::processEvents(QEventLoop::AllEvents); }));
        if (!listed && app.rows() > 0) {
            listed = true;
            timing.firstRows = double(clock.nsecsElapsed()) / 1e9;
        }
    }
    // Whatever the last batch left to draw is part of the list shown.
    timing.longestBlock = std::max(timing.longestBlock,
                                   secondsOf([] { QCoreApplication::processEvents(QEventLoop::AllEvents); }));
    timing.complete = double(clock.nsecsElapsed()) / 1e9;
    if (!listed) timing.firstRows = timing.complete;
    timing.rows = app.rows();
    return timing;
}

// The bare query: the same rows' paths, straight from SQLite.
struct BareQuery {
    sqlite3* db = nullptr;
    BareQuery() {
        sqlite3_open_v2(QFile::encodeName(library().indexFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
    }
    ~BareQuery() { sqlite3_close_v2(db); }

    // Seconds to read every path the query gives; `rows` is their number.
    double run(const char* sql, const QString& bound, int& rows) const {
        return secondsOf([&] {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            const QByteArray utf8 = bound.toUtf8();
            if (!bound.isEmpty())
                sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            rows = 0;
            QStringList paths;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                paths << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                           sqlite3_column_bytes(statement, 0));
                ++rows;
            }
            sqlite3_finalize(statement);
        });
    }
};

const char* const ALL = "SELECT path FROM entries ORDER BY id DESC";
const char* const MATCHING = "SELECT e.path FROM search JOIN entries e INDEXED BY entries_in_order ON e.id = "
                             "search.rowid WHERE search MATCH ?1 ORDER BY search.rowid DESC";
// Two letters: the whole table read, as there is no trigram to look up.
const char* const SCANNED =
    "SELECT path FROM entries WHERE instr(folded, ?1) > 0 OR instr(name, ?1) > 0 ORDER BY id DESC";

void searchBesideBareQuery(benchmark::State& state, const QString& query, bool openWindow) {
    application();
    // Kept to the end of the process: the application it needs goes first.
    static App& app = *new App;
    BareQuery bare;
    if (!app.search().ocrSearchWindow()) searchFor(app, {}, true);
    const QString folded = foldedForSearch(query);
    const char* sql = query.isEmpty() ? ALL : folded.size() >= 3 ? MATCHING : SCANNED;
    const QString bound = query.isEmpty()      ? QString()
                          : folded.size() >= 3 ? QLatin1Char('"') + folded + QLatin1Char('"')
                                               : folded;
    std::vector<double> firstRows, blocks;
    int rows = 0, bareRows = 0;
    Pairs pairs;
    for (auto _ : state) {
        const double seconds = pairs.run(
            [&] {
                // From another query's list, as a user goes from one to the next.
                app.search().ocrSearchWindow()->queryField()->setText(QStringLiteral("kyoto"));
                searchFor(app, QStringLiteral("kyoto"));
                const Timing timing = searchFor(app, query, openWindow);
                firstRows.push_back(timing.firstRows);
                blocks.push_back(timing.longestBlock);
                rows = timing.rows;
                return timing.complete;
            },
            [&] { return bare.run(sql, bound, bareRows); });
        state.SetIterationTime(seconds);
    }
    state.counters["results"] = rows;
    state.counters["bare_rows"] = bareRows;
    state.counters["complete_ms"] = medianOf(pairs.measured) * 1000;
    state.counters["bare_query_ms"] = medianOf(pairs.reference) * 1000;
    state.counters["ratio_to_bare_query"] = medianOf(pairs.ratios);
    state.counters["first_rows_ms"] = medianOf(firstRows) * 1000;
    state.counters["longest_main_thread_block_ms"] = *std::max_element(blocks.begin(), blocks.end()) * 1000;
}

void BM_OpenWindowOn100kBesideBareQuery(benchmark::State& state) {
    searchBesideBareQuery(state, {}, true);
}
void BM_RareWordBesideBareQuery(benchmark::State& state) {
    searchBesideBareQuery(state, QStringLiteral("Kyōto"), false);
}
void BM_WordInEveryEntryBesideBareQuery(benchmark::State& state) {
    searchBesideBareQuery(state, QStringLiteral("delivery"), false);
}
void BM_TwoCharactersInEveryEntryBesideScan(benchmark::State& state) {
    searchBesideBareQuery(state, QStringLiteral("会議"), false);
}
void BM_RareTwoCharactersBesideScan(benchmark::State& state) {
    searchBesideBareQuery(state, QStringLiteral("KY"), false);
}
// One character, as a single ideograph is a word: in nearly every entry, and in 20 ("k"
// is only in the city's name).
void BM_OneCharacterInEveryEntryBesideScan(benchmark::State& state) {
    searchBesideBareQuery(state, QStringLiteral("会"), false);
}
void BM_RareOneCharacterBesideScan(benchmark::State& state) {
    searchBesideBareQuery(state, QStringLiteral("K"), false);
}

// A newer query typed 10 ms after a one-character query started, timed to its complete
// list, beside the same query typed after another query's list was whole. The difference
// is what the newer query waited for the older one.
void newerQueryWhile(benchmark::State& state, App& app, const QString& older) {
    if (!app.search().ocrSearchWindow()) searchFor(app, {}, true);
    const QString newer = QStringLiteral("Kyōto");
    Pairs pairs;
    for (auto _ : state) {
        const double seconds = pairs.run(
            [&] {
                searchFor(app, QStringLiteral("delivery"));
                app.search().ocrSearchWindow()->queryField()->setText(older);
                QElapsedTimer started;
                started.start();
                app.search().refreshOCRResults();
                while (started.elapsed() < 10)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                return searchFor(app, newer).complete;
            },
            [&] {
                searchFor(app, QStringLiteral("delivery"));
                return searchFor(app, newer).complete;
            });
        state.SetIterationTime(seconds);
    }
    state.counters["after_one_character_ms"] = medianOf(pairs.measured) * 1000;
    state.counters["alone_ms"] = medianOf(pairs.reference) * 1000;
    state.counters["waited_ms"] = (medianOf(pairs.measured) - medianOf(pairs.reference)) * 1000;
    state.counters["longest_after_one_character_ms"] =
        *std::max_element(pairs.measured.begin(), pairs.measured.end()) * 1000;
    state.counters["longest_alone_ms"] =
        *std::max_element(pairs.reference.begin(), pairs.reference.end()) * 1000;
    state.counters["ratio_to_alone"] = medianOf(pairs.ratios);
}

App& indexedApp() {
    application();
    static App& app = *new App;
    return app;
}

void BM_NewerQueryWhileOneCharacterIsAnswered(benchmark::State& state) {
    newerQueryWhile(state, indexedApp(), QStringLiteral("K"));
}
void BM_NewerQueryWhileOneCharacterInEveryEntryIsAnswered(benchmark::State& state) {
    newerQueryWhile(state, indexedApp(), QStringLiteral("会"));
}

// The same over the earlier index while its rows are added to the letter index: the
// one-character query reads every row. `backlog_rows` is what was left to add at the end
// (not 0: the whole run was measured while it scanned).
App& earlierIndexApp() {
    application();
    static App& app = *new App(earlierIndexFile());
    return app;
}

void BM_NewerQueryWhileOneCharacterIsScanned(benchmark::State& state) {
    newerQueryWhile(state, earlierIndexApp(), QStringLiteral("K"));
    state.counters["backlog_rows"] = pairBacklog(earlierIndexFile());
}
void BM_NewerQueryWhileOneCharacterInEveryEntryIsScanned(benchmark::State& state) {
    newerQueryWhile(state, earlierIndexApp(), QStringLiteral("会"));
    state.counters["backlog_rows"] = pairBacklog(earlierIndexFile());
}

// Resident memory with every capture listed, beside the same window listing 20.
void BM_WindowMemoryWith100kResultsBeside20(benchmark::State& state) {
    application();
    App& app = *new App;
    searchFor(app, {}, true);
    double few = 0, all = 0;
    for (auto _ : state) {
        searchFor(app, QStringLiteral("kyoto"));
        releaseFreedMemory();
        few = double(residentMemory().current);
        searchFor(app, QString());
        releaseFreedMemory();
        all = double(residentMemory().current);
        state.SetIterationTime(1);
    }
    state.counters["rows"] = app.rows();
    state.counters["memory_with_100k_mb"] = all / 1e6;
    state.counters["memory_with_20_mb"] = few / 1e6;
    state.counters["difference_mb"] = (all - few) / 1e6;
}

} // namespace

BENCHMARK(BM_OpenWindowOn100kBesideBareQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RareWordBesideBareQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_WordInEveryEntryBesideBareQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TwoCharactersInEveryEntryBesideScan)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_RareTwoCharactersBesideScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_OneCharacterInEveryEntryBesideScan)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_RareOneCharacterBesideScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_NewerQueryWhileOneCharacterIsAnswered)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
BENCHMARK(BM_NewerQueryWhileOneCharacterInEveryEntryIsAnswered)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
BENCHMARK(BM_NewerQueryWhileOneCharacterIsScanned)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
BENCHMARK(BM_NewerQueryWhileOneCharacterInEveryEntryIsScanned)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
BENCHMARK(BM_WindowMemoryWith100kResultsBeside20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
