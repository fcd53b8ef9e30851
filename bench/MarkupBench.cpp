// The markup editor's two costs: the whole Done (flatten fifty shapes, encode, write)
// beside Qt's PNG writer at its default settings saving the same picture, and one frame
// of the canvas during a drag.
#include "platform/ImageFile.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupDrawing.h"
#include "tools/markup/MarkupFlatten.h"

#include <QApplication>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace benchsupport;

constexpr int WIDTH = 1179;
constexpr int HEIGHT = 2556;

// `perKind` shapes of each of the five kinds spread over the picture (shape space, y up).
std::vector<MarkupShape> shapes(int perKind) {
    std::vector<MarkupShape> list;
    for (int i = 0; i < perKind; ++i) {
        const double y = 100 + i * (HEIGHT - 400.0) / perKind;
        list.push_back(ArrowShape{{100, y}, {700, y + 150}, MarkupColor::red});
        list.push_back(TextShape{QStringLiteral("Look here %1").arg(i), {150, y + 60}, MarkupColor::yellow,
                                 MarkupFont(i % 4), MarkupTextSize(i % 4)});
        list.push_back(BlurShape{{600, y, 420, 120}});
        list.push_back(HighlightShape{{80, y + 180, 500, 60}, MarkupColor::yellow});
        list.push_back(SpotlightShape{{50, y, 1000, 200}});
    }
    return list;
}

struct Fixture {
    QTemporaryDir dir;
    QImage picture = screenshotLikeSource(WIDTH, HEIGHT);
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Each iteration is one pair: Done (flatten, encode, write atomically; the clipboard
// takes the flattened image), then the reference, Qt's PNG writer at its defaults saving
// the same flattened picture. The ratio is taken within each pair, so a load that comes
// and goes touches both sides alike; the median of the pairs is reported. The iteration
// time is Done alone.
void BM_MarkupDoneBesideQtSave(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<MarkupShape> list = shapes(10);
    const QString path = f.dir.filePath(QStringLiteral("shot-edited.png"));
    const QString reference = f.dir.filePath(QStringLiteral("reference.png"));
    const QImage flat = flattenMarkup(f.picture, list);
    std::vector<double> ratios, dones, saves;
    for (auto _ : state) {
        bool written = false;
        const double done = secondsOf([&] { written = !saveFlattenedMarkup(f.picture, list, path).isNull(); });
        if (!written) state.SkipWithError("write failed");
        const double save = secondsOf([&] { flat.save(reference, "PNG"); });
        state.SetIterationTime(done);
        ratios.push_back(done / save);
        dones.push_back(done);
        saves.push_back(save);
    }
    state.counters["pairs"] = double(ratios.size());
    state.counters["time_vs_reference"] = medianOf(ratios);
    state.counters["done_ms"] = medianOf(dones) * 1000;
    state.counters["reference_ms"] = medianOf(saves) * 1000;
    state.counters["size_vs_reference"] = double(QFileInfo(path).size()) / double(QFileInfo(reference).size());
}
BENCHMARK(BM_MarkupDoneBesideQtSave)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// Where Done's time goes: the flattening alone.
void BM_MarkupFlattenAlone(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<MarkupShape> list = shapes(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(flattenMarkup(f.picture, list));
}
BENCHMARK(BM_MarkupFlattenAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// One frame of a drag: the editor's canvas with twenty shapes and the dragged one
// (argument 0), and a frame that draws everything anew (argument 1).
void BM_CanvasFrame(benchmark::State& state) {
    Fixture& f = fixture();
    MarkupCanvasView canvas;
    canvas.resize(900, 624);
    canvas.setImage(f.picture);
    // Twenty committed shapes come from mouse input the way the user makes them.
    const std::vector<MarkupShape> list = shapes(4);
    QImage frame(900, 624, QImage::Format_ARGB32_Premultiplied);
    auto press = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, canvas.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    // Shape space to the canvas's widget coordinates.
    const double scale = 624.0 / HEIGHT;
    const double left = (900 - WIDTH * scale) / 2;
    auto widgetPoint = [&](QPointF p) { return QPointF(left + p.x() * scale, 624 - p.y() * scale); };
    for (const MarkupShape& shape : list) {
        const QRectF box = bounds(shape, QSizeF(WIDTH, HEIGHT));
        if (std::holds_alternative<TextShape>(shape)) {
            canvas.tool = MarkupTool::text;
            canvas.textProvider = [] { return QStringLiteral("Look here"); };
            press(QEvent::MouseButtonPress, widgetPoint(std::get<TextShape>(shape).point));
            continue;
        }
        canvas.tool = std::holds_alternative<ArrowShape>(shape)       ? MarkupTool::arrow
                      : std::holds_alternative<BlurShape>(shape)      ? MarkupTool::blur
                      : std::holds_alternative<HighlightShape>(shape) ? MarkupTool::highlight
                                                                      : MarkupTool::spotlight;
        QRectF drag = box;
        if (const auto* s = std::get_if<SpotlightShape>(&shape)) drag = s->rect;
        press(QEvent::MouseButtonPress, widgetPoint(drag.topLeft()));
        press(QEvent::MouseButtonRelease, widgetPoint(drag.bottomRight()));
    }
    if (canvas.shapes().size() != 20) state.SkipWithError("the canvas did not take twenty shapes");
    // A drag in progress, as while the user draws the next arrow.
    canvas.tool = MarkupTool::arrow;
    press(QEvent::MouseButtonPress, widgetPoint({200, 300}));
    press(QEvent::MouseMove, widgetPoint({800, 900}));
    canvas.render(&frame); // the committed shapes' layer is made at the first frame
    // range(0) = 1: every frame redraws the picture and all twenty shapes, as the frame
    // after a shape is committed or undone does.
    const bool redrawAll = state.range(0) == 1;
    int width = 900;
    for (auto _ : state) {
        if (redrawAll) {
            state.PauseTiming();
            width = width == 900 ? 899 : 900;
            canvas.resize(width, 624);
            state.ResumeTiming();
        }
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    if (!qEnvironmentVariableIsEmpty("MARKUP_BENCH_FRAME")) frame.save(qEnvironmentVariable("MARKUP_BENCH_FRAME"));
}
BENCHMARK(BM_CanvasFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Widgets and fonts without a display: the canvas paints into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
