// The renderer's whole call (decode, draw, encode, write) beside the reference, Qt's
// PNG writer at its default settings saving the same canvas, the two alternating in one
// run; then the call's stages alone.
#include "platform/ImageFile.h"
#include "platform/PngEncoder.h"
#include "style/MockupRenderer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

// A phone screenshot as apps look: a gradient header, cards of text and icons on a
// flat background, a tab bar.
QImage screenshotLikeSource(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(242, 242, 247));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QLinearGradient header(0, 0, 0, 700);
    header.setColorAt(0, QColor(40, 90, 200));
    header.setColorAt(1, QColor(120, 60, 180));
    p.fillRect(QRect(0, 0, w, 700), header);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(60, 160, w - 120, 120), Qt::AlignLeft, QStringLiteral("Good morning, Alex"));
    font.setPixelSize(36);
    p.setFont(font);
    p.drawText(
        QRect(60, 300, w - 120, 200), Qt::AlignLeft | Qt::TextWordWrap,
        QStringLiteral("3 new messages, 2 reminders and a package arriving today between 2 and 4 pm."));
    const QColor icons[] = {QColor(255, 59, 48), QColor(52, 199, 89), QColor(0, 122, 255),
                            QColor(255, 149, 0), QColor(175, 82, 222)};
    int row = 0;
    for (int y = 760; y < h - 330; y += 150, ++row) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(40, y, w - 80, 130), 24, 24);
        p.setBrush(icons[row % 5]);
        p.drawRoundedRect(QRectF(70, y + 25, 80, 80), 18, 18);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QPointF(180, y + 60), QStringLiteral("Item %1 — settings and notifications").arg(row));
        p.setPen(QColor(140, 140, 145));
        p.drawText(QPointF(180, y + 105), QStringLiteral("Updated %1 minutes ago").arg(row * 7 + 3));
    }
    p.fillRect(QRect(0, h - 200, w, 200), QColor(250, 250, 252));
    p.fillRect(QRect(0, h - 201, w, 1), QColor(200, 200, 205));
    for (int i = 0; i < 5; ++i) {
        p.setBrush(i == 0 ? QColor(0, 122, 255) : QColor(150, 150, 155));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * (i + 0.5) / 5, h - 130), 32, 32);
    }
    return image;
}

struct Fixture {
    QTemporaryDir dir;
    QString source;
    QImage canvas; // the default style's canvas for the source, for the reference save

    Fixture() {
        if (!QGuiApplication::instance()) {
            // Fonts need a GUI application; the benchmark's own main does not make one.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "MockupRendererBench";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        source = dir.filePath(QStringLiteral("screenshot.png"));
        screenshotLikeSource(1179, 2556).save(source, "PNG");
        canvas = renderPhoneMockup(*readImageFile(source), StyleConfig());
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration is one pair: the renderer's whole call, then the reference, Qt's PNG
// writer at its defaults saving the same canvas. The ratio is taken within each pair, so a
// load that comes and goes during the run touches both sides of it alike, and the median
// of the pairs is reported. The iteration time is the whole call alone.
void BM_CreatePhoneMockupBesideQtSave(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("mockup.png"));
    const QString reference = f.dir.filePath(QStringLiteral("reference.png"));
    std::vector<double> ratios, calls, saves;
    for (auto _ : state) {
        const double call = secondsOf([&] { createPhoneMockup(f.source, out, StyleConfig()); });
        const double save = secondsOf([&] { f.canvas.save(reference, "PNG"); });
        state.SetIterationTime(call);
        ratios.push_back(call / save);
        calls.push_back(call);
        saves.push_back(save);
    }
    const qint64 bytes = QFileInfo(out).size();
    const qint64 referenceBytes = QFileInfo(reference).size();
    state.counters["pairs"] = double(ratios.size());
    state.counters["time_vs_reference"] = median(ratios);
    state.counters["call_ms"] = median(calls) * 1000;
    state.counters["reference_ms"] = median(saves) * 1000;
    state.counters["file_bytes"] = double(bytes);
    state.counters["size_vs_reference"] = double(bytes) / double(referenceBytes);
}
BENCHMARK(BM_CreatePhoneMockupBesideQtSave)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The whole call alone, for a profiler to see only it.
void BM_WholeCall(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("mockup.png"));
    for (auto _ : state)
        createPhoneMockup(f.source, out, StyleConfig());
}
BENCHMARK(BM_WholeCall)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stages of the whole call, to see where its time goes.
void BM_StageDecode(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(readImageFile(f.source));
}
BENCHMARK(BM_StageDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StageDraw(benchmark::State& state) {
    Fixture& f = fixture();
    const QImage source = *readImageFile(f.source);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderPhoneMockup(source, StyleConfig()));
}
BENCHMARK(BM_StageDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StageEncode(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(f.canvas));
}
BENCHMARK(BM_StageEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
