// Auto-redaction of a 1179 x 2556 phone screenshot with ten planted secrets, end to end
// (recognition, rules, pixelation, PNG writing), beside the recognition alone and
// redaction's own work alone, in the same run.
#include "platform/ImageFile.h"
#include "platform/TesseractTextRecognizer.h"
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "RedactionBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// A settings-like screen at 3x: rows of labels, ten of them with a secret as the value.
const QImage& screenshot() {
    static const QImage image = [] {
        application();
        QImage shot(1179, 2556, QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(242, 242, 247));
        QPainter painter(&shot);
        const int face = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFont font(QFontDatabase::applicationFontFamilies(face).value(0));
        font.setPixelSize(40);
        painter.setFont(font);
        const QStringList secrets = {"maria.k42@northwind.io",
                                     "10.24.183.7",
                                     "sk-GEvVG9bUg9N2HAS6YNHo",
                                     "AKIASA3PLDEA4KB6TVJF",
                                     "ghp_mZeNycwqpdY3yKETW8PruHqu",
                                     "519-47-7388",
                                     "(806) 522-0120",
                                     "4319 8081 4204 3184",
                                     "xoxb-6906408497-nfEMak5R",
                                     "c133ee233209be23f08b37297d2cfdd2"};
        const QStringList labels = {"Wi-Fi",       "Bluetooth", "Notifications", "Sounds",    "Focus",
                                    "Screen Time", "General",   "Display",       "Wallpaper", "Battery"};
        int y = 200;
        for (int n = 0; n < 10; ++n) {
            painter.fillRect(QRect(48, y, 1083, 190), Qt::white);
            painter.setPen(QColor(20, 20, 24));
            painter.drawText(90, y + 70, labels[n]);
            painter.setPen(QColor(60, 60, 67));
            painter.drawText(90, y + 150, secrets[n]);
            y += 225;
        }
        return shot;
    }();
    return image;
}

const TesseractTextRecognizer& recognizer() {
    static const TesseractTextRecognizer engine;
    return engine;
}

void BM_RecognitionAlone(benchmark::State& state) {
    const QImage& image = screenshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer().recognizeText(image, REDACTION_RECOGNITION));
}
BENCHMARK(BM_RecognitionAlone)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoRedactionEndToEnd(benchmark::State& state) {
    const QImage& image = screenshot();
    QTemporaryDir dir;
    int items = 0;
    for (auto _ : state) {
        const std::vector<PixelationBox> boxes = findRedactions(image, recognizer())->boxes;
        const QImage copy = pixelatedImage(image, boxes, &items);
        benchmark::DoNotOptimize(writePngFile(copy, dir.filePath("shot-redacted.png")));
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_AutoRedactionEndToEnd)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything but recognition: the rules and boxes, pixelation, PNG encoding and the write.
void BM_RedactionOwnWork(benchmark::State& state) {
    const QImage& image = screenshot();
    const RecognizedText text = *recognizer().recognizeText(image, REDACTION_RECOGNITION);
    QTemporaryDir dir;
    int items = 0;
    for (auto _ : state) {
        const std::vector<PixelationBox> boxes = redactionBoxes(text.lines, image.size());
        const QImage copy = pixelatedImage(image, boxes, &items);
        benchmark::DoNotOptimize(writePngFile(copy, dir.filePath("shot-redacted.png")));
    }
    state.counters["items"] = items;
    state.counters["lines"] = double(text.lines.size());
}
BENCHMARK(BM_RedactionOwnWork)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
