// The earlier text index, as the first start after an upgrade meets it:
// - damaged copies of a 2,000-entry index file (bytes flipped, stretches zeroed, copied
//   over, copied in, the file cut), 5,000 of them, each read to its end: the longest and
//   the median read beside the read of the sound file, and the entries the damage left
//   untouched that were not read back (none);
// - a settings write while the earlier index leaves the settings file (its text being
//   written to a file of its own), beside a write to settings that never held it, and
//   beside a write to settings that still hold it with nothing held (every write until
//   the index had left, before).
// Each iteration times the measure and its reference back to back, in turns first, and
// the counters give the medians, so that a loaded machine slows both alike.
#include "core/CaptureRecords.h"
#include "core/JsonDictionaryReader.h"
#include "platform/Settings.h"
#include "../tests/core/JsonMutations.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// An index as an earlier version wrote it: paths of saved captures and the lines read in
// them, with accents, quotation marks, tabs and characters beyond the first plane;
// `textLength` characters a text on average.
QJsonObject earlierIndex(int entries, int textLength) {
    QRandomGenerator random(7);
    const QStringList words = {
        QStringLiteral("Receipt"),     QStringLiteral("Café"),      QStringLiteral("\"Total\""),
        QStringLiteral("12.50 €"),     QStringLiteral("naïve"),     QStringLiteral("😀"),
        QStringLiteral("back\\slash"), QStringLiteral("tab\there"), QStringLiteral("Zürich")};
    QJsonObject index;
    for (int n = 0; n < entries; ++n) {
        QString text;
        const int length = random.bounded(textLength / 5, textLength * 9 / 5);
        while (text.size() < length)
            text += words.at(random.bounded(words.size())) + QLatin1Char(random.bounded(8) ? ' ' : '\n');
        index.insert(QStringLiteral("/home/user/Pictures/Caselume/iPhone Mockup 2026-12-%1 at %2.png")
                         .arg(1 + n % 28)
                         .arg(n, 6, 10, QLatin1Char('0')),
                     text.trimmed());
    }
    return index;
}

using jsonmutations::entriesOfFile;
using jsonmutations::FileEntry;
using jsonmutations::mutate;

std::vector<std::pair<QString, QString>> readAll(const QString& text, JsonDictionaryReader::Text kind) {
    std::vector<std::pair<QString, QString>> entries;
    JsonDictionaryReader reader(text, kind);
    QString key;
    QString value;
    while (reader.nextText(key, value))
        entries.emplace_back(key, value);
    return entries;
}

void BM_DamagedEarlierIndexReads(benchmark::State& state) {
    const int copies = int(state.range(0));
    const QByteArray file = QJsonDocument(earlierIndex(2000, 600)).toJson(QJsonDocument::Compact);
    const std::vector<FileEntry> written = entriesOfFile(file);
    QRandomGenerator random(20261218);
    std::vector<double> damagedMs;
    std::vector<double> soundMs;
    double longestMs = 0;
    qint64 lost = 0;
    qint64 kept = 0;
    for (auto _ : state) {
        for (int copy = 0; copy < copies; ++copy) {
            QByteArray damaged = file;
            const auto untouched = mutate(damaged, random);
            const QString damagedText = QString::fromUtf8(damaged);
            const QString soundText = QString::fromUtf8(file);
            std::vector<std::pair<QString, QString>> entries;
            const auto readDamaged = [&] {
                QElapsedTimer timer;
                timer.start();
                entries = readAll(damagedText, JsonDictionaryReader::Text::damaged);
                damagedMs.push_back(msSince(timer));
                longestMs = std::max(longestMs, damagedMs.back());
            };
            const auto readSound = [&] {
                QElapsedTimer timer;
                timer.start();
                benchmark::DoNotOptimize(readAll(soundText, JsonDictionaryReader::Text::sound));
                soundMs.push_back(msSince(timer));
            };
            if (copy % 2) {
                readDamaged();
                readSound();
            } else {
                readSound();
                readDamaged();
            }
            const std::set<std::pair<QString, QString>> found(entries.begin(), entries.end());
            kept += qint64(entries.size());
            for (const FileEntry& entry : written)
                if (untouched(entry.from, entry.to) && !found.count({entry.key, entry.text})) ++lost;
        }
    }
    state.counters["copies"] = copies;
    state.counters["file_MB"] = double(file.size()) / 1e6;
    state.counters["damaged_median_ms"] = median(damagedMs);
    state.counters["damaged_longest_ms"] = longestMs;
    state.counters["sound_median_ms"] = median(soundMs);
    state.counters["entries_kept_mean"] = double(kept) / double(std::max<size_t>(1, damagedMs.size()));
    state.counters["untouched_lost"] = double(lost);
}
BENCHMARK(BM_DamagedEarlierIndexReads)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

// A store that takes every batch at once: the move's writes are not what is measured.
class AcceptingIndex final : public TextIndexStore {
  public:
    void setText(const QString&, const QString&) override {}
    void addTexts(const QMap<QString, QString>&) override {}
    void addMissingTexts(const QMap<QString, QString>&, std::function<void(bool)> done) override {
        done(true);
    }
    bool addTextsNow(const QMap<QString, QString>&) override { return true; }
    bool isEmpty() override { return true; }
    QMap<QString, QString> texts() override { return {}; }
    void pathsContaining(const QString&, const std::function<bool(const QStringList&)>&) override {}
    QHash<QString, QString> textsOf(const QStringList&) override { return {}; }
};

void BM_SettingsWriteWhileTheEarlierIndexLeaves(benchmark::State& state) {
    const int entries = int(state.range(0));
    QTemporaryDir dir;
    const QString earlierText = QString::fromUtf8(
        QJsonDocument(earlierIndex(entries, int(state.range(1)))).toJson(QJsonDocument::Compact));
    const QString pristine = dir.filePath(QStringLiteral("pristine/Caselume.conf"));
    const QString withIndex = dir.filePath(QStringLiteral("with/Caselume.conf"));
    const QString without = dir.filePath(QStringLiteral("without/Caselume.conf"));
    {
        Settings made(pristine);
        made.setText(QStringLiteral("ocrTextIndex"), earlierText);
        Settings none(without);
        none.setBoolean(QStringLiteral("autoCopyCaptures"), true);
        Settings place(withIndex);
    }
    // The settings as the upgrade finds them, the old value in.
    const auto putBack = [&] {
        QFile::remove(withIndex);
        QFile::copy(pristine, withIndex);
        QFile::remove(dir.filePath(QStringLiteral("data/ocrTextIndex.json")));
    };
    std::vector<double> noOldValue;
    std::vector<double> inTheWindow;
    std::vector<double> unheld;
    std::vector<double> leavingMs;
    bool on = false;
    const auto write = [&on](Settings& settings, std::vector<double>& times) {
        on = !on;
        QElapsedTimer timer;
        timer.start();
        settings.setBoolean(QStringLiteral("askWhereToSave"), on);
        times.push_back(msSince(timer));
    };
    AcceptingIndex index;
    QObject owner;
    for (auto _ : state) {
        state.PauseTiming();
        putBack();
        // The first start after the upgrade: the move is under way, the settings file
        // still holds the old value.
        auto starting = std::make_unique<Settings>(withIndex);
        if (!starting->contains(QStringLiteral("ocrTextIndex"))) {
            state.SkipWithError("the settings do not hold the earlier index");
            return;
        }
        Settings plain(without);
        state.ResumeTiming();
        auto records = std::make_unique<CaptureRecords>(*starting, index, nullptr, &owner,
                                                        dir.filePath(QStringLiteral("data")));
        for (int turn = 0; turn < 5; ++turn) {
            if (turn % 2) {
                write(*starting, inTheWindow);
                write(plain, noOldValue);
            } else {
                write(plain, noOldValue);
                write(*starting, inTheWindow);
            }
        }
        records->waitForTextIndexMove();
        // The window's end: the old value leaves and the held writes are written, in
        // one write (here as the records go, in the app on the main queue).
        QElapsedTimer leaving;
        leaving.start();
        records.reset();
        leavingMs.push_back(msSince(leaving));
        // Before: with nothing held, every write while the old value was still in the
        // settings rewrote it.
        state.PauseTiming();
        starting.reset();
        putBack();
        Settings holding(withIndex);
        write(holding, unheld);
        state.ResumeTiming();
    }
    state.counters["settings_MB"] = double(QFile(withIndex).size()) / 1e6;
    state.counters["no_old_value_ms"] = median(noOldValue);
    state.counters["in_the_window_ms"] = median(inTheWindow);
    state.counters["window_over_none"] = median(inTheWindow) / std::max(1e-9, median(noOldValue));
    state.counters["old_value_unheld_ms"] = median(unheld);
    state.counters["window_end_write_ms"] = median(leavingMs);
}
// 20,000 entries of about 600 characters; 100,000 of about 1,300 (a settings file of
// some 130 MB, as the first start after an upgrade met it).
BENCHMARK(BM_SettingsWriteWhileTheEarlierIndexLeaves)
    ->Args({20000, 600})
    ->Args({100000, 1300})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
