// The whole trust grid of auto-redaction, and the held-out pictures: generated phone
// screens in every font, text size and contrast, each redacted with real recognition and
// then attacked with a stronger reading. Prints the misses (items not boxed) and leaks
// (items read back) of the grid by size, contrast and font, and for each corpus beside
// them the decoys hidden along the way and the pictures whose count of items hidden is
// that of the planted items hidden.
#include "../tests/tools/redaction/TrustCorpus.h"
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "RedactionTrustBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: torn down among the program's other statics at exit, with the
    // fonts the pages load from their files, it crashed the program on its way out.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

struct Tally {
    int pictures = 0, items = 0, notBoxed = 0, leaked = 0, decoys = 0, decoysHidden = 0, countRight = 0;
    void add(const Tally& other) {
        pictures += other.pictures;
        countRight += other.countRight;
        items += other.items;
        notBoxed += other.notBoxed;
        leaked += other.leaked;
        decoys += other.decoys;
        decoysHidden += other.decoysHidden;
    }
};

Tally run(const trust::PictureSpec& spec, const TextRecognizer& recognizer, QString* misses,
          QString* decoysHidden = nullptr) {
    const trust::Picture picture = trust::makePicture(spec);
    const RedactionFindings found = findRedactions(picture.image, recognizer).value_or(RedactionFindings{});
    const std::vector<PixelationBox>& boxes = found.boxes;
    const QImage redacted = pixelatedImage(picture.image, boxes);
    // Set to a folder, each picture and its redacted copy are kept there to look at.
    if (const QString folder = qEnvironmentVariable("TRUST_PICTURES"); !folder.isEmpty()) {
        const QString stem =
            QStringLiteral("%1/%2-%3").arg(folder, trust::sceneName(spec.scene)).arg(spec.seed);
        picture.image.save(stem + QStringLiteral(".png"));
        redacted.save(stem + QStringLiteral("-redacted.png"));
    }
    Tally tally;
    tally.pictures = 1;
    for (const trust::ItemResult& result : trust::attack(picture, redacted, boxes)) {
        ++tally.items;
        if (!result.boxed) ++tally.notBoxed;
        if (result.leaked) ++tally.leaked;
        if (!result.boxed || result.leaked)
            *misses += QStringLiteral("  %1 %2 %3x %4px %5:1 %6%7: %8 %9%10\n")
                           .arg(trust::sceneName(spec.scene))
                           .arg(QFileInfo(spec.font).completeBaseName())
                           .arg(spec.scale)
                           .arg(spec.textPixels)
                           .arg(spec.contrast)
                           .arg(spec.framed ? "framed " : "")
                           .arg(result.item->kind, result.item->text, result.boxed ? "" : "(not boxed) ",
                                result.leaked ? "read back: " + result.evidence : QString());
    }
    QRegion covered;
    for (const PixelationBox& box : boxes)
        covered += box.rect;
    int hiddenWhole = 0;
    for (const trust::PlantedItem& item : picture.items) {
        hiddenWhole += std::all_of(item.ink.begin(), item.ink.end(), [&](const QRect& ink) {
            return QRegion(ink).subtracted(covered).isEmpty();
        });
        if (item.secret) continue;
        ++tally.decoys;
        if (std::any_of(item.ink.begin(), item.ink.end(),
                        [&](const QRect& ink) { return covered.intersects(ink); })) {
            ++tally.decoysHidden;
            if (decoysHidden)
                *decoysHidden += QStringLiteral("  %1-%2 %3: %4\n")
                                     .arg(trust::sceneName(spec.scene))
                                     .arg(spec.seed)
                                     .arg(item.kind, item.text);
        }
    }
    // The count the command reports against the planted items it hid whole.
    tally.countRight = found.itemCount(picture.image.size()) == hiddenWhole ? 1 : 0;
    return tally;
}

void printTable(const char* title, const std::map<QString, Tally>& rows) {
    std::printf("\n%-22s %8s %6s %10s %7s %20s %12s\n", title, "pictures", "items", "not boxed", "leaked",
                "decoys hidden", "count right");
    for (const auto& [key, t] : rows)
        std::printf("%-22s %8d %6d %10d %7d %8d of %-3d (%3.0f %%) %6d of %-3d\n", qPrintable(key),
                    t.pictures, t.items, t.notBoxed, t.leaked, t.decoysHidden, t.decoys,
                    t.decoys ? 100.0 * t.decoysHidden / t.decoys : 0.0, t.countRight, t.pictures);
}

void BM_TrustGrid(benchmark::State& state) {
    application();
    const TesseractTextRecognizer recognizer;
    const std::vector<trust::PictureSpec> grid = trust::grid();
    const std::vector<trust::PictureSpec> heldOut = trust::heldOut();
    std::vector<std::pair<QString, trust::PictureSpec>> specs;
    for (const trust::PictureSpec& spec : grid)
        specs.emplace_back(QStringLiteral("grid"), spec);
    for (const trust::PictureSpec& spec : heldOut)
        specs.emplace_back(QStringLiteral("held out"), spec);
    for (auto _ : state) {
        QMutex mutex;
        std::map<QString, Tally> bySize, byContrast, byFont, bySceneRows, total;
        QString misses;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (const auto& [corpus, spec] : specs)
            pool.start([&, corpus, spec] {
                QString missed;
                const Tally tally = run(spec, recognizer, &missed);
                QMutexLocker lock(&mutex);
                total[corpus].add(tally);
                misses += missed;
                if (corpus != QStringLiteral("grid")) return;
                bySize[QStringLiteral("%1x %2px").arg(spec.scale).arg(spec.textPixels, 2)].add(tally);
                byContrast[QStringLiteral("%1:1").arg(spec.contrast, 4)].add(tally);
                byFont[QFileInfo(spec.font).completeBaseName()].add(tally);
                bySceneRows[QString::fromLatin1(trust::sceneName(spec.scene)) +
                            (spec.framed ? " (some framed)" : "")]
                    .add(tally);
            });
        pool.waitForDone();
        printTable("text size", bySize);
        printTable("contrast", byContrast);
        printTable("font", byFont);
        printTable("scene", bySceneRows);
        printTable("corpus", total);
        std::printf("\nmisses:\n%s\n", misses.isEmpty() ? "  none" : qPrintable(misses));
        const Tally& all = total[QStringLiteral("grid")];
        const Tally& held = total[QStringLiteral("held out")];
        state.counters["leaked"] = all.leaked + held.leaked;
        state.counters["not_boxed"] = all.notBoxed + held.notBoxed;
        state.counters["grid_decoys_hidden"] = all.decoys ? double(all.decoysHidden) / all.decoys : 0;
        state.counters["held_out_decoys_hidden"] = held.decoys ? double(held.decoysHidden) / held.decoys : 0;
    }
}
BENCHMARK(BM_TrustGrid)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The pages of the later scenes alone: values wrapped in cells and columns, numbers
// wrapped at a blank, long addresses, prompts and masked keys. With the pages the rules
// were tuned on, and those held out.
void runPages(benchmark::State& state, const std::vector<trust::PictureSpec>& pages) {
    application();
    const TesseractTextRecognizer recognizer;
    for (auto _ : state) {
        QMutex mutex;
        std::map<QString, Tally> byScene, total;
        QString misses, hidden;
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        for (const trust::PictureSpec& spec : pages)
            pool.start([&, spec] {
                QString missed, decoys;
                const Tally tally = run(spec, recognizer, &missed, &decoys);
                QMutexLocker lock(&mutex);
                total[QStringLiteral("pages")].add(tally);
                byScene[QString::fromLatin1(trust::sceneName(spec.scene))].add(tally);
                misses += missed;
                hidden += decoys;
            });
        pool.waitForDone();
        printTable("scene", byScene);
        printTable("corpus", total);
        std::printf("\nmisses:\n%s\n", misses.isEmpty() ? "  none" : qPrintable(misses));
        std::printf("decoys hidden:\n%s\n", hidden.isEmpty() ? "  none" : qPrintable(hidden));
        const Tally& all = total[QStringLiteral("pages")];
        state.counters["leaked"] = all.leaked;
        state.counters["not_boxed"] = all.notBoxed;
        state.counters["decoys_hidden"] = all.decoys ? double(all.decoysHidden) / all.decoys : 0;
    }
}

void BM_TuningPages(benchmark::State& state) {
    runPages(state, trust::tuningPages());
}
BENCHMARK(BM_TuningPages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_UnseenPages(benchmark::State& state) {
    runPages(state, trust::unseenPages());
}
BENCHMARK(BM_UnseenPages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Pages of everyday tools: those to tune on, and those held out.
void BM_EverydayTuningPages(benchmark::State& state) {
    runPages(state, trust::everydayTuningPages());
}
BENCHMARK(BM_EverydayTuningPages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_EverydayPages(benchmark::State& state) {
    runPages(state, trust::everydayPages());
}
BENCHMARK(BM_EverydayPages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
