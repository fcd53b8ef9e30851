// The text index's speed measures, each beside its reference in the same run:
// - storing one entry into an index of 20,000 entries of 2 KB: the time the main thread
//   spends in storeCaptureText, beside the earlier store, the whole index as one JSON
//   value in the settings file, read, changed and written back at every step;
// - start-up, from making the controller to its frame shown, with a 20,000-entry index
//   beside an empty one;
// - start-up over a settings file that still holds the index in its earlier form (0,
//   20,000 and 100,000 entries of 200-2,000 characters), until the main thread is free,
//   beside start-up with none plus Qt reading that settings file; then the move into the
//   database: its length, the peak memory while it runs and the journal left at rest;
// - the first start and the next over such a settings file (20,000 and 100,000
//   entries), beside an empty launch plus Qt reading that file; and a settings write
//   once the first start has taken the index out of the settings, beside one to
//   settings that never held it and one to settings that still hold it.
// Each iteration times the measure and its reference back to back, in turns first, and
// the counters give the medians, so that a loaded machine slows both alike.
#include "core/CaptureRecords.h"
#include "library/TextSearch.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"
#include "shell/AppDelegate.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace benchsupport;

// About 2 KB of screen-like words; `seed` picks them.
QString screenText(QRandomGenerator& random) {
    static const char* words[] = {"order", "total",  "receipt", "settings", "message", "photo", "cafe",
                                  "délai", "Straße", "account", "profile",  "search",  "today", "invoice"};
    QString text;
    while (text.size() < 2048) {
        text += QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
        text += random.bounded(8) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text;
}

// `count` entries of about 2 KB, their files present on disk when `files` is set; one
// in 5,000 also names a city.
QMap<QString, QString> makeTexts(const QString& folder, int count, bool files) {
    QRandomGenerator random(7);
    QMap<QString, QString> texts;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/capture %1.png").arg(i);
        if (files) QFile(path).open(QIODevice::WriteOnly);
        QString text = screenText(random);
        if (i % 5000 == 4321) text += QStringLiteral(" Blue Bottle Café, Kyōto");
        texts.insert(path, text);
    }
    return texts;
}

// The earlier store, kept here only as the reference: the index as one JSON dictionary
// under "ocrTextIndex" in the settings file.
bool settingsStoreCaptureText(Settings& settings, const QString& path, const QString& text) {
    QMap<QString, QString> index = settingsTextIndex(settings);
    if (text.isEmpty())
        index.remove(path);
    else
        index.insert(path, text);
    QJsonObject stored;
    for (auto entry = index.begin(); entry != index.end(); ++entry)
        stored.insert(entry.key(), entry.value());
    settings.setJson(QStringLiteral("ocrTextIndex"), stored);
    return !text.isEmpty();
}

void BM_StoreOneEntryBesideSettingsJson(benchmark::State& state) {
    application();
    QTemporaryDir folder;
    const QMap<QString, QString> texts = makeTexts(folder.path(), 20'000, false);
    SqliteTextIndex index(folder.filePath(QStringLiteral("TextIndex.sqlite")), foldedForSearch);
    index.addTextsNow(texts);
    Settings settings(folder.filePath(QStringLiteral("Caselume.conf")));
    QJsonObject stored;
    for (auto entry = texts.begin(); entry != texts.end(); ++entry)
        stored.insert(entry.key(), entry.value());
    settings.setJson(QStringLiteral("ocrTextIndex"), stored);

    QRandomGenerator random(11);
    std::vector<double> committed;
    int n = 0;
    const auto storeInDatabase = [&] {
        const QString path = folder.filePath(QStringLiteral("new %1.png").arg(n++));
        const QString text = screenText(random);
        double seconds = 0;
        // The main thread's part, then the write itself, which a read waits for.
        committed.push_back(secondsOf([&] {
            seconds = secondsOf([&] { storeCaptureText(index, path, text); });
            index.isEmpty();
        }));
        return seconds;
    };
    const auto storeInSettings = [&] {
        const QString path = folder.filePath(QStringLiteral("new %1.png").arg(n++));
        const QString text = screenText(random);
        return secondsOf([&] { settingsStoreCaptureText(settings, path, text); });
    };
    Pairs pairs;
    for (auto _ : state)
        state.SetIterationTime(pairs.run(storeInDatabase, storeInSettings));
    state.counters["main_thread_ms"] = medianOf(pairs.measured) * 1000;
    state.counters["committed_ms"] = medianOf(committed) * 1000;
    state.counters["settings_json_ms"] = medianOf(pairs.reference) * 1000;
    state.counters["ratio_to_settings_json"] = medianOf(pairs.ratios);
}

// From making the controller to its frame shown, over a text index at `indexFile`;
// `running` then has the controller for a while, untimed.
double startUp(const QString& folder, const QString& indexFile,
               const std::function<void(AppDelegate&)>& running = {}) {
    Platform platform = Platform::null();
    platform.settings = std::make_unique<Settings>(folder + QStringLiteral("/Caselume.conf"));
    platform.textIndexPath = indexFile;
    platform.picturesPath = folder + QStringLiteral("/Pictures");
    std::unique_ptr<AppDelegate> app;
    // Quitting is no part of it.
    const double seconds = secondsOf([&] {
        app = std::make_unique<AppDelegate>(std::move(platform));
        app->applicationDidFinishLaunching();
        while (!app->frame().window() || !app->frame().window()->isVisible())
            QCoreApplication::processEvents();
    });
    if (running) running(*app);
    return seconds;
}

void BM_StartUpWith20kEntriesBesideNone(benchmark::State& state) {
    application();
    QTemporaryDir folder;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    const QString full = folder.filePath(QStringLiteral("Full.sqlite"));
    const QString empty = folder.filePath(QStringLiteral("Empty.sqlite"));
    const QMap<QString, QString> texts = makeTexts(folder.path(), 20'000, false);
    // What a first start does once, off the main thread, with such an index left in the
    // settings file.
    const double move = secondsOf([&] { SqliteTextIndex(full, foldedForSearch).addTextsNow(texts); });
    SqliteTextIndex(empty, foldedForSearch).isEmpty();
    Pairs pairs;
    for (auto _ : state)
        state.SetIterationTime(pairs.run([&] { return startUp(folder.path(), full); },
                                         [&] { return startUp(folder.path(), empty); }));
    state.counters["with_20k_ms"] = medianOf(pairs.measured) * 1000;
    state.counters["empty_index_ms"] = medianOf(pairs.reference) * 1000;
    state.counters["ratio_to_empty_index"] = medianOf(pairs.ratios);
    state.counters["move_from_settings_ms"] = move * 1000;
}

void writeOldFormatSettings(const QString& file, int count) {
    QRandomGenerator random(13);
    QString json = QStringLiteral("{");
    for (int i = 0; i < count; ++i) {
        QString text = screenText(random).left(200 + random.bounded(1801));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        if (i) json += QLatin1Char(',');
        json += QStringLiteral("\"/home/user/Pictures/Caselume/iPhone Mockup %1.png\":\"").arg(i) + text +
                QLatin1Char('"');
    }
    json += QLatin1Char('}');
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("captureHistory"), QStringLiteral("[]"));
    if (count > 0) settings.setValue(QStringLiteral("ocrTextIndex"), json);
    settings.sync();
}

// The settings file of an earlier version holding `count` index entries of 200-2,000
// characters as one JSON dictionary, made once per count and copied for each run: a
// move takes the entries out of the file it reads. Made in a child process, so that the
// memory it takes is not counted as this one's.
QString oldFormatSettings(int count) {
    static QTemporaryDir made;
    const QString file = made.filePath(QStringLiteral("Old-%1.conf").arg(count));
    if (QFileInfo::exists(file)) return file;
    if (const pid_t child = fork(); child == 0) {
        writeOldFormatSettings(file, count);
        _exit(0);
    } else if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return file;
}

// The process's resident memory, now and at its peak since resetPeakMemory, in MB.
double memoryMb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024;
    return 0;
}
// Memory freed earlier is handed back first, so that the peak starts from what is in use.
void resetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double fileMb(const QString& file) {
    return double(QFileInfo(file).size()) / (1024 * 1024);
}

// Start-up over a copy of the old-format settings file with `count` entries and a fresh
// database: the main thread's part, then the move until the settings lose the index.
void BM_StartUpWithOldFormatIndexBesideNonePlusReadingSettings(benchmark::State& state) {
    application();
    const int count = int(state.range(0));
    const QString source = oldFormatSettings(count);
    const QString none = oldFormatSettings(0);
    std::vector<double> readingPeaks;
    std::vector<double> moves, peaks, startGrowths, peakGrowths, stalls, walsAtRest, walsClosed;
    const auto startUp = [&](const QString& settingsFile, bool move) {
        QTemporaryDir folder;
        const QString conf = folder.filePath(QStringLiteral("Caselume.conf"));
        QFile::copy(settingsFile, conf);
        const QString database = folder.filePath(QStringLiteral("TextIndex.sqlite"));
        std::unique_ptr<Settings> settings;
        std::unique_ptr<SqliteTextIndex> index;
        std::unique_ptr<CaptureRecords> records;
        QObject owner;
        const double before = memoryMb("VmRSS:");
        resetPeakMemory();
        const double seconds = secondsOf([&] {
            settings = std::make_unique<Settings>(conf);
            index = std::make_unique<SqliteTextIndex>(database, foldedForSearch);
            records = std::make_unique<CaptureRecords>(*settings, *index, nullptr, &owner, folder.path());
        });
        if (!move) return seconds;
        const double started = memoryMb("VmRSS:");
        const double startPeak = memoryMb("VmHWM:");
        startGrowths.push_back(started - before);
        resetPeakMemory();
        // The main thread waits for events as it would in the running application; each
        // turn's length is how long it would not answer.
        QTimer wake;
        wake.start(20);
        double longest = 0;
        moves.push_back(secondsOf([&] {
            while (settings->contains(QStringLiteral("ocrTextIndex")) ||
                   QFileInfo::exists(folder.filePath(QLatin1String(WAITING_TEXT_INDEX_FILE))))
                longest = std::max(longest, secondsOf([] {
                                       QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                                   }));
        }));
        stalls.push_back(longest);
        peakGrowths.push_back(memoryMb("VmHWM:") - started);
        peaks.push_back(std::max(startPeak, memoryMb("VmHWM:")));
        walsAtRest.push_back(fileMb(database + QStringLiteral("-wal")));
        records.reset();
        index.reset();
        walsClosed.push_back(fileMb(database + QStringLiteral("-wal")));
        return seconds;
    };
    // A copy of its own: Qt keeps a file it has read for the next reader of the same path.
    const auto readSettings = [&] {
        QTemporaryDir folder;
        const QString conf = folder.filePath(QStringLiteral("Caselume.conf"));
        QFile::copy(source, conf);
        resetPeakMemory();
        const double before = memoryMb("VmRSS:");
        const double seconds =
            secondsOf([&] { QSettings(conf, QSettings::IniFormat).value(QStringLiteral("captureHistory")); });
        readingPeaks.push_back(memoryMb("VmHWM:") - before);
        return seconds;
    };
    std::vector<double> none_, read, with;
    for (auto _ : state) {
        const double empty = startUp(none, false);
        const double reading = readSettings();
        const double full = startUp(source, true);
        none_.push_back(empty);
        read.push_back(reading);
        with.push_back(full);
        state.SetIterationTime(full);
    }
    state.counters["start_with_old_index_ms"] = medianOf(with) * 1000;
    state.counters["start_with_none_ms"] = medianOf(none_) * 1000;
    state.counters["reading_settings_ms"] = medianOf(read) * 1000;
    state.counters["ratio_to_none_plus_reading"] = medianOf(with) / (medianOf(none_) + medianOf(read));
    state.counters["move_s"] = medianOf(moves);
    state.counters["main_thread_longest_turn_in_move_ms"] = medianOf(stalls) * 1000;
    // The settings hold the old index until it is moved: start-up's growth is theirs.
    state.counters["start_rss_growth_mb"] = medianOf(startGrowths);
    state.counters["move_peak_over_start_mb"] = medianOf(peakGrowths);
    state.counters["process_peak_rss_mb"] = medianOf(peaks);
    state.counters["reading_settings_peak_growth_mb"] = medianOf(readingPeaks);
    // At rest: the move done, the store still open, as in the running application.
    state.counters["wal_at_rest_mb"] = medianOf(walsAtRest);
    state.counters["wal_after_close_mb"] = medianOf(walsClosed);
}

// One settings write, as toggling a menu item makes it.
double settingsWrite(Settings& settings) {
    static bool on = false;
    on = !on;
    return secondsOf([&] { settings.setBoolean(QStringLiteral("askWhereToSave"), on); });
}

double medianWrite(Settings& settings) {
    std::vector<double> writes;
    for (int i = 0; i < 5; ++i)
        writes.push_back(settingsWrite(settings));
    return medianOf(writes);
}

// The application started over a copy of an earlier version's settings file with
// `count` index entries, as a user would: the first start, until its frame shows; a
// settings write once the first start has taken the index out of the settings (while
// the move runs), beside one to settings that never held it and one to settings that
// still hold it, as every write did until the move ended; then the next start, quit
// before its move ends; both starts beside an empty launch plus Qt reading the earlier
// settings file.
void BM_FirstAndNextStartWithOldFormatIndex(benchmark::State& state) {
    application();
    const int count = int(state.range(0));
    const QString source = oldFormatSettings(count);
    const QString none = oldFormatSettings(0);
    std::vector<double> firsts, outs, nexts, empties, readings, writesAfter, writesNone, writesOld,
        settingsKb;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString conf = folder.filePath(QStringLiteral("Caselume.conf"));
        const QString database = folder.filePath(QStringLiteral("data/TextIndex.sqlite"));
        QFile::copy(source, conf);
        firsts.push_back(startUp(folder.path(), database, [&](AppDelegate& app) {
            outs.push_back(secondsOf([&] {
                while (app.settings().contains(QStringLiteral("ocrTextIndex")))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            }));
            writesAfter.push_back(medianWrite(app.settings()));
        }));
        settingsKb.push_back(double(QFileInfo(conf).size()) / 1024);
        nexts.push_back(startUp(folder.path(), database));

        QTemporaryDir emptyFolder;
        QFile::copy(none, emptyFolder.filePath(QStringLiteral("Caselume.conf")));
        empties.push_back(
            startUp(emptyFolder.path(), emptyFolder.filePath(QStringLiteral("data/TextIndex.sqlite")),
                    [&](AppDelegate& app) { writesNone.push_back(medianWrite(app.settings())); }));

        // A copy of its own: Qt keeps a file it has read for the next reader of the same path.
        QTemporaryDir readFolder;
        const QString old = readFolder.filePath(QStringLiteral("Caselume.conf"));
        QFile::copy(source, old);
        readings.push_back(
            secondsOf([&] { QSettings(old, QSettings::IniFormat).value(QStringLiteral("captureHistory")); }));
        // What every write cost before: the settings still holding the index.
        Settings holding(old);
        writesOld.push_back(medianWrite(holding));
        state.SetIterationTime(nexts.back());
    }
    state.counters["first_start_ms"] = medianOf(firsts) * 1000;
    state.counters["settings_out_after_ms"] = medianOf(outs) * 1000;
    state.counters["settings_kb_after_first_start"] = medianOf(settingsKb);
    state.counters["next_start_ms"] = medianOf(nexts) * 1000;
    state.counters["empty_launch_ms"] = medianOf(empties) * 1000;
    state.counters["reading_old_settings_ms"] = medianOf(readings) * 1000;
    state.counters["next_start_ratio_to_empty_plus_reading"] =
        medianOf(nexts) / (medianOf(empties) + medianOf(readings));
    state.counters["first_start_ratio_to_empty_plus_reading"] =
        medianOf(firsts) / (medianOf(empties) + medianOf(readings));
    state.counters["write_after_first_start_ms"] = medianOf(writesAfter) * 1000;
    state.counters["write_with_none_ms"] = medianOf(writesNone) * 1000;
    state.counters["write_with_old_value_ms"] = medianOf(writesOld) * 1000;
    state.counters["write_ratio_after_to_none"] = medianOf(writesAfter) / medianOf(writesNone);
}

} // namespace

BENCHMARK(BM_FirstAndNextStartWithOldFormatIndex)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(20'000)
    ->Arg(100'000)
    ->Iterations(3);
BENCHMARK(BM_StoreOneEntryBesideSettingsJson)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_StartUpWith20kEntriesBesideNone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(BM_StartUpWithOldFormatIndexBesideNonePlusReadingSettings)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(0)
    ->Arg(20'000)
    ->Arg(100'000)
    ->Iterations(3);
