// The whole trust grid of auto-redaction: generated phone screens in every font, text
// size and contrast, each redacted with real recognition and then attacked with a
// stronger reading. Prints the misses (items not boxed) and leaks (items read back)
// by size, contrast and font, and the decoys hidden along the way.
#include "../tests/tools/redaction/TrustCorpus.h"
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/PixelatedCopy.h"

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
    static QGuiApplication app(argc, argv);
    return app;
}

struct Tally {
    int pictures = 0, items = 0, notBoxed = 0, leaked = 0, decoys = 0, decoysHidden = 0;
    void add(const Tally& other) {
        pictures += other.pictures;
        items += other.items;
        notBoxed += other.notBoxed;
        leaked += other.leaked;
        decoys += other.decoys;
        decoysHidden += other.decoysHidden;
    }
};

Tally run(const trust::PictureSpec& spec, const TextRecognizer& recognizer, QString* misses) {
    const trust::Picture picture = trust::makePicture(spec);
    const std::vector<PixelationBox> boxes =
        findRedactions(picture.image, recognizer).value_or(RedactionFindings{}).boxes;
    const QImage redacted = pixelatedImage(picture.image, boxes);
    Tally tally;
    tally.pictures = 1;
    for (const trust::ItemResult& result : trust::attack(picture, redacted, boxes)) {
        ++tally.items;
        if (!result.boxed) ++tally.notBoxed;
        if (result.leaked) ++tally.leaked;
        if (!result.boxed || result.leaked)
            *misses += QStringLiteral("  %1 %2 %3x %4px %5:1 %6%7: %8 %9%10\n")
                           .arg(trust::sceneName(spec.scene))
                           .arg(spec.family)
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
    for (const trust::PlantedItem& item : picture.items) {
        if (item.secret) continue;
        ++tally.decoys;
        if (std::any_of(item.ink.begin(), item.ink.end(),
                        [&](const QRect& ink) { return covered.intersects(ink); }))
            ++tally.decoysHidden;
    }
    return tally;
}

void printTable(const char* title, const std::map<QString, Tally>& rows) {
    std::printf("\n%-22s %8s %6s %10s %7s %14s\n", title, "pictures", "items", "not boxed", "leaked",
                "decoys hidden");
    for (const auto& [key, t] : rows)
        std::printf("%-22s %8d %6d %10d %7d %8d of %-3d\n", qPrintable(key), t.pictures, t.items, t.notBoxed,
                    t.leaked, t.decoysHidden, t.decoys);
}

void BM_TrustGrid(benchmark::State& state) {
    application();
    const TesseractTextRecognizer recognizer;
    const std::vector<trust::PictureSpec> specs = trust::grid();
    for (auto _ : state) {
        QMutex mutex;
        std::map<QString, Tally> bySize, byContrast, byFont, bySceneRows, total;
        QString misses;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (const trust::PictureSpec& spec : specs)
            pool.start([&, spec] {
                QString missed;
                const Tally tally = run(spec, recognizer, &missed);
                QMutexLocker lock(&mutex);
                bySize[QStringLiteral("%1x %2px").arg(spec.scale).arg(spec.textPixels, 2)].add(tally);
                byContrast[QStringLiteral("%1:1").arg(spec.contrast, 4)].add(tally);
                byFont[spec.family].add(tally);
                bySceneRows[QString::fromLatin1(trust::sceneName(spec.scene)) +
                            (spec.framed ? " (some framed)" : "")]
                    .add(tally);
                total[QStringLiteral("all")].add(tally);
                misses += missed;
            });
        pool.waitForDone();
        printTable("text size", bySize);
        printTable("contrast", byContrast);
        printTable("font", byFont);
        printTable("scene", bySceneRows);
        printTable("total", total);
        std::printf("\nmisses:\n%s\n", misses.isEmpty() ? "  none" : qPrintable(misses));
        state.counters["leaked"] = total[QStringLiteral("all")].leaked;
        state.counters["not_boxed"] = total[QStringLiteral("all")].notBoxed;
    }
}
BENCHMARK(BM_TrustGrid)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
