// The text index on damaged files and at Quit, each beside its reference in the same run:
// - damaged copies of a real 2,000-row index (bytes flipped, pages zeroed, pages copied
//   over others, the file cut short; seeds 1..N, N from CASELUME_MUTATION_COPIES, 5,000
//   by default, starting at CASELUME_MUTATION_FIRST): the longest open with its salvage,
//   the longest close after it, the longest close cut in mid-way; beside the earlier
//   salvage's rule (a row's id plus one taken as the next, whatever the id) run over the
//   same copies, counting those it does not finish within 200,000 seeks;
// - Quit while a read waits for the check at open of a large index: the time until the
//   read answers and the store is closed, beside the time the check takes to its end
//   (what Quit waited for when the read was let finish first).
// Counters are the figures; each copy's outcome over a bound is printed.
#include "platform/SqliteTextIndex.h"

#include "../tests/platform/TextIndexMutation.h"
#include "../tests/platform/TextIndexQueries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

namespace {

constexpr int ROWS = 2000;

qint64 environment(const char* name, qint64 fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoll(value) : fallback;
}

const QByteArray& captureIndex() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        return textindex::writeCaptureIndex(dir.filePath(QStringLiteral("TextIndex.sqlite")), ROWS);
    }();
    return bytes;
}

QString writeCopy(const QString& folder, const QByteArray& bytes) {
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/TextIndex.sqlite");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return file;
}

// The earlier salvage's rule over `file` as the store would have set it aside: whether
// it ends within `limit` seeks. Ids wrap as the earlier one's did on overflow.
bool earlierRuleEnds(const QString& file, qint64 limit) {
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(file, "/") + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return true;
    }
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    bool damaged = true;
    {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            damaged = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) != "ok";
        sqlite3_finalize(check);
    }
    sqlite3_stmt* query = nullptr;
    if (!damaged || sqlite3_prepare_v2(db, "SELECT id, path, text FROM entries WHERE id >= ?1 ORDER BY id",
                                       -1, &query, nullptr) != SQLITE_OK) {
        sqlite3_finalize(query);
        sqlite3_close(db);
        return true;
    }
    const auto wrap = [](qint64 a, qint64 b) { return qint64(quint64(a) + quint64(b)); };
    qint64 seeks = 0;
    const auto seek = [&](qint64 from) {
        ++seeks;
        sqlite3_reset(query);
        sqlite3_bind_int64(query, 1, from);
        return sqlite3_step(query);
    };
    const auto readable = [](int code) { return code == SQLITE_ROW || code == SQLITE_DONE; };
    qint64 next = 0;
    bool more = true;
    while (more && seeks < limit) {
        int rows = 0;
        while (more && rows < 500 && seeks < limit) {
            int code = seek(next);
            while (code == SQLITE_ROW) {
                next = wrap(sqlite3_column_int64(query, 0), 1);
                if (++rows >= 500) break;
                code = sqlite3_step(query);
            }
            if (code == SQLITE_ROW) break;
            if (code == SQLITE_DONE) {
                more = false;
                break;
            }
            qint64 bad = next;
            qint64 jump = 1;
            while (jump < (qint64(1) << 62) && !readable(seek(wrap(bad, jump))) && seeks < limit) {
                bad = wrap(bad, jump);
                jump *= 2;
            }
            if (jump >= (qint64(1) << 62)) {
                more = false;
                break;
            }
            qint64 good = wrap(bad, jump);
            while (good - bad > 1 && seeks < limit) {
                const qint64 middle = bad + (good - bad) / 2;
                (readable(seek(middle)) ? good : bad) = middle;
            }
            next = good;
        }
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return !more;
}

void BM_DamagedCopiesOpenSalvageAndClose(benchmark::State& state) {
    const qint64 first = environment("CASELUME_MUTATION_FIRST", 1);
    const qint64 copies = environment("CASELUME_MUTATION_COPIES", 5000);
    const QByteArray& original = captureIndex();
    for (auto _ : state) {
        double longestOpen = 0, longestClose = 0, longestCutClose = 0;
        qint64 overOpen = 0, overClose = 0, earlierLoops = 0;
        QElapsedTimer run;
        run.start();
        for (qint64 seed = first; seed < first + copies; ++seed) {
            QTemporaryDir dir;
            const QByteArray damaged = textindex::damagedCopy(original, std::uint64_t(seed));
            if (!earlierRuleEnds(writeCopy(dir.filePath(QStringLiteral("earlier")), damaged), 200'000)) {
                ++earlierLoops;
                std::fprintf(stderr, "seed %lld: the earlier rule does not end\n",
                             static_cast<long long>(seed));
            }
            QElapsedTimer timer;
            timer.start();
            auto index = std::make_unique<SqliteTextIndex>(
                writeCopy(dir.filePath(QStringLiteral("whole")), damaged), textindex::lowerCase);
            const bool ended = index->waitForBackgroundWork(60'000);
            const double open = timer.nsecsElapsed() / 1e9;
            timer.restart();
            index.reset();
            const double close = timer.nsecsElapsed() / 1e9;
            index = std::make_unique<SqliteTextIndex>(writeCopy(dir.filePath(QStringLiteral("cut")), damaged),
                                                      textindex::lowerCase);
            QThread::msleep(seed % 40);
            timer.restart();
            index.reset();
            const double cutClose = timer.nsecsElapsed() / 1e9;
            if (!ended || open > 10 || close > 0.5 || cutClose > 0.5)
                std::fprintf(stderr, "seed %lld: open and salvage %.3f s%s, close %.3f s, cut short %.3f s\n",
                             static_cast<long long>(seed), open, ended ? "" : " (not ended)", close,
                             cutClose);
            overOpen += !ended || open > 10;
            overClose += close > 0.5 || cutClose > 0.5;
            longestOpen = std::max(longestOpen, open);
            longestClose = std::max(longestClose, close);
            longestCutClose = std::max(longestCutClose, cutClose);
        }
        state.SetIterationTime(run.nsecsElapsed() / 1e9);
        state.counters["copies"] = double(copies);
        state.counters["longest_open_and_salvage_s"] = longestOpen;
        state.counters["longest_close_s"] = longestClose;
        state.counters["longest_close_cut_short_s"] = longestCutClose;
        state.counters["over_10s_open"] = double(overOpen);
        state.counters["over_0_5s_close"] = double(overClose);
        state.counters["earlier_rule_never_ends"] = double(earlierLoops);
    }
}

// A large index (CASELUME_QUIT_INDEX_ROWS rows of 2 KB, 40,000 by default: about 180 MB).
void BM_QuitWhileAReadWaitsForTheCheck(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TextIndex.sqlite"));
    {
        SqliteTextIndex index(file, textindex::lowerCase);
        const qint64 rows = environment("CASELUME_QUIT_INDEX_ROWS", 40'000);
        for (qint64 start = 0; start < rows; start += 5000) {
            QMap<QString, QString> texts;
            for (qint64 n = start; n < std::min(rows, start + 5000); ++n)
                texts.insert(textindex::capturePath(int(n)),
                             textindex::captureText(int(n)).repeated(4).left(2048));
            index.addTextsNow(texts);
        }
    }
    for (auto _ : state) {
        // The reference: the check to its end, as Quit waited for it with a read pending.
        QElapsedTimer timer;
        timer.start();
        {
            SqliteTextIndex index(file, textindex::lowerCase);
            index.isEmpty();
            state.counters["reference_whole_check_s"] = timer.nsecsElapsed() / 1e9;
        }
        // Quit once the check is under way, a read waiting for it.
        std::atomic<bool> checking = false;
        auto index =
            std::make_unique<SqliteTextIndex>(file, textindex::lowerCase, [&](sqlite3*) { checking = true; });
        while (!checking)
            QThread::usleep(100);
        QThread::msleep(20);
        auto waiting = std::async(std::launch::async, [&] { return index->isEmpty(); });
        QThread::msleep(20);
        timer.restart();
        index->prepareToClose();
        waiting.wait();
        index.reset();
        const double quit = timer.nsecsElapsed() / 1e9;
        state.counters["quit_s"] = quit;
        state.SetIterationTime(quit);
    }
}

} // namespace

BENCHMARK(BM_DamagedCopiesOpenSalvageAndClose)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_QuitWhileAReadWaitsForTheCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
