// Text recognition of a phone screenshot (1179 x 2556 pixels of interface text at 3x) and
// of a desktop capture (400 x 870 pixels, 10 px text at 1x): the recogniser as the text index
// runs it (read at twice the size) beside the same engine on the image at its own size,
// with how many of the drawn lines each reads exactly.
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Screenshot {
    QImage image;
    QStringList lines;
};

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "TextRecognitionBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// A settings-like screen at 3x: a status bar, a large title, grouped rows of labels and
// values, and small captions, in "DejaVu Sans" on a light background.
const Screenshot& screenshot() {
    static const Screenshot shot = [] {
        application();
        Screenshot s;
        s.image = QImage(1179, 2556, QImage::Format_ARGB32_Premultiplied);
        s.image.fill(QColor(242, 242, 247));
        QPainter painter(&s.image);
        auto text = [&](const QString& line, int x, int baseline, int pixelSize, QColor colour,
                        bool bold = false) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(pixelSize);
            font.setBold(bold);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(x, baseline, line);
            s.lines.append(line);
        };
        const QColor ink(20, 20, 24), grey(120, 120, 128);
        text(QStringLiteral("9:41"), 90, 110, 48, ink, true);
        text(QStringLiteral("Settings"), 60, 330, 100, ink, true);
        const QStringList labels = {"Wi-Fi",         "Bluetooth", "Mobile Data", "Personal Hotspot",
                                    "Notifications", "Sounds",    "Focus",       "Screen Time",
                                    "General",       "Display",   "Wallpaper",   "Battery"};
        const QStringList values = {"Office 5G", "On", "", "Off", "", "", "", "", "", "", "", "92%"};
        int y = 470;
        for (int n = 0; n < labels.size(); ++n) {
            if (n % 4 == 0) {
                y += 60;
                text(QStringLiteral("GROUP %1 OPTIONS").arg(n / 4 + 1), 90, y, 36, grey);
                y += 30;
            }
            painter.fillRect(60, y, 1059, 140, Qt::white);
            text(labels[n], 110, y + 88, 51, ink);
            if (!values[n].isEmpty()) {
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(51);
                painter.setFont(font);
                const int width = QFontMetrics(font).horizontalAdvance(values[n]);
                text(values[n], 1060 - width, y + 88, 51, grey);
            }
            y += 142;
        }
        text(QStringLiteral("Invoice 2026-0042 sent to Caselume Ltd"), 90, y + 90, 36, grey);
        text(QStringLiteral("Total due: 1,250.00 EUR by 31 December"), 90, y + 150, 36, grey);
        return s;
    }();
    return shot;
}

// A desktop window's worth of small interface text (10 px captions), as the capture road grabs it
// at scale 1.
const Screenshot& desktopCapture() {
    static const Screenshot shot = [] {
        application();
        Screenshot s;
        s.image = QImage(400, 870, QImage::Format_ARGB32_Premultiplied);
        s.image.fill(Qt::white);
        QPainter painter(&s.image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        const QStringList words = {"Invoice", "Caselume", "Total",   "Account", "Settings", "Window",
                                   "Preview", "Capture",  "History", "Search",  "Export",   "Backdrop"};
        for (int row = 0; row < 40; ++row) {
            const QString line = QStringLiteral("%1 %2 %3 no. %4")
                                     .arg(words[row % words.size()], words[(row * 5 + 3) % words.size()],
                                          words[(row * 7 + 1) % words.size()])
                                     .arg(2026 + row);
            painter.drawText(16, 30 + row * 20, line);
            s.lines.append(line);
        }
        return s;
    }();
    return shot;
}

void recognise(benchmark::State& state, const Screenshot& shot, double scale) {
    const TesseractTextRecognizer recognizer(scale);
    std::optional<RecognizedText> result = recognizer.recognizeText(shot.image); // makes the engine
    for (auto _ : state) {
        result = recognizer.recognizeText(shot.image);
        benchmark::DoNotOptimize(result);
    }
    int exact = 0;
    if (result) {
        const QStringList read = result->joinedText().split(QLatin1Char('\n'));
        for (const QString& line : shot.lines)
            exact +=
                std::any_of(read.begin(), read.end(), [&](const QString& r) { return r.contains(line); });
    }
    state.counters["lines_drawn"] = shot.lines.size();
    state.counters["lines_read_exactly"] = exact;
}

// As the text index reads a saved image, then the reference: the same engine on the image
// at its own size.
void BM_PhoneScreenshot_TwiceTheSize(benchmark::State& state) {
    recognise(state, screenshot(), 2.0);
}
void BM_PhoneScreenshot_OwnSize_Reference(benchmark::State& state) {
    recognise(state, screenshot(), 1.0);
}
void BM_DesktopCapture_TwiceTheSize(benchmark::State& state) {
    recognise(state, desktopCapture(), 2.0);
}
void BM_DesktopCapture_OwnSize_Reference(benchmark::State& state) {
    recognise(state, desktopCapture(), 1.0);
}

// Many saved images indexed at once: the bounded pool with `threads` engines.
void BM_IndexEightScreenshots(benchmark::State& state) {
    const Screenshot& shot = screenshot();
    const TesseractTextRecognizer recognizer;
    TextRecognitionPool pool(recognizer, static_cast<int>(state.range(0)));
    QObject context;
    for (auto _ : state) {
        int done = 0;
        for (int n = 0; n < 8; ++n)
            pool.recognizeTextAsync(shot.image, &context, [&](const auto&) { ++done; });
        pool.waitForDone();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(done);
    }
    state.counters["engines"] = pool.maxThreadCount();
}

BENCHMARK(BM_PhoneScreenshot_TwiceTheSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhoneScreenshot_OwnSize_Reference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DesktopCapture_TwiceTheSize)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DesktopCapture_OwnSize_Reference)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IndexEightScreenshots)
    ->Arg(1)
    ->Arg(QThread::idealThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
