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

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int WIDTH = 1179;
constexpr int HEIGHT = 2556;

// A phone screenshot as apps look: a gradient header, cards of text and icons on a
// flat background.
QImage screenshotLikePicture() {
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    image.fill(QColor(242, 242, 247));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QLinearGradient header(0, 0, 0, 700);
    header.setColorAt(0, QColor(40, 90, 200));
    header.setColorAt(1, QColor(120, 60, 180));
    p.fillRect(QRect(0, 0, WIDTH, 700), header);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    p.setFont(font);
    const QColor icons[] = {QColor(255, 59, 48), QColor(52, 199, 89), QColor(0, 122, 255), QColor(255, 149, 0)};
    int row = 0;
    for (int y = 760; y < HEIGHT - 200; y += 150, ++row) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(40, y, WIDTH - 80, 130), 24, 24);
        p.setBrush(icons[row % 4]);
        p.drawRoundedRect(QRectF(70, y + 25, 80, 80), 18, 18);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QPointF(180, y + 60), QStringLiteral("Item %1 — settings and notifications").arg(row));
        p.setPen(QColor(140, 140, 145));
        p.drawText(QPointF(180, y + 105), QStringLiteral("Updated %1 minutes ago").arg(row * 7 + 3));
    }
    return image;
}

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
    QImage picture = screenshotLikePicture();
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
    state.counters["time_vs_reference"] = median(ratios);
    state.counters["done_ms"] = median(dones) * 1000;
    state.counters["reference_ms"] = median(saves) * 1000;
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
