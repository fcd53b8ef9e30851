// Capture to preview for a 400 x 870-point screen area, without the wait for the frame
// to leave the screen: the helper's grab, the kept raw source, the compose, the read
// back, the clipboard, the pending copy and the preview window. Beside it, in the same
// run, the helper's grab of the same area alone and the compose alone.
//
// Needs an X display: run it as `scripts/with-x build/bench/CaptureBench_bench`.
#include "capture/CaptureRoad.h"
#include "capture/PreviewSession.h"
#include "core/AppSettings.h"
#include "core/ScreenCoordinates.h"
#include "platform/GlobalHotKey.h"
#include "platform/Panels.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/TempFolder.h"
#include "shell/AppDelegate.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "style/MockupPipeline.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace benchsupport;

// Where the area lies: Qt's top-left global coordinates, in points.
const QRect AREA(100, 100, 400, 870);

// Light shades that differ from pixel to pixel, with lines of text: a stand-in for a
// screen of another program under the phone.
class Content : public QWidget {
  public:
    Content()
        : QWidget(nullptr, Qt::FramelessWindowHint) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QImage shades(size(), QImage::Format_RGB32);
        for (int y = 0; y < shades.height(); ++y)
            for (int x = 0; x < shades.width(); ++x)
                shades.setPixel(x, y, qRgb(200 + x * 3 % 56, 200 + y * 5 % 56, 200 + (x + y) % 56));
        QPainter painter(this);
        painter.drawImage(0, 0, shades);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 36));
        for (int line = 0; line < 40; ++line)
            painter.drawText(16, 30 + line * 21,
                             QStringLiteral("Row %1 — settings, values and captions").arg(line));
    }
};

// Lets the event loop run for `ms` milliseconds: windows map and paint.
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A capture alert ends the run: the numbers would not be of a capture.
class FailingPanels : public Panels {
  public:
    QStringList chooseFiles(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseNewFolder(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    int alert(const QString&, const QString&, const QStringList&) override { return -1; }
    void warning(const QString& title, const QString& text) override {
        qFatal("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    }
};

// The content window and a started controller, with a private temporary folder.
struct Session {
    QTemporaryDir dir;
    Content content;
    std::unique_ptr<AppDelegate> delegate;
    GlobalHotKey* hotKey = nullptr; // the delegate's
    // The helper in the build's root, beside this program's folder.
    QString tool = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/../caselume-screencapture"));

    Session() {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        content.setGeometry(AREA.adjusted(-20, -20, 20, 20));
        content.show();

        Platform platform;
        platform.settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
        // The global hot key is on, so that a real key press can start a capture.
        platform.settings->setBoolean(settingskeys::globalHotkeyEnabled, true);
        platform.hotKey = createGlobalHotKey();
        hotKey = platform.hotKey.get();
        platform.applicationDirPath = dir.path();
        platform.picturesPath = dir.filePath(QStringLiteral("Pictures"));
        platform.screenGrabber =
            std::make_unique<ToolScreenGrabber>(tool, ToolScreenGrabber::DEFAULT_TIMEOUT);
        platform.sound = createSound();
        platform.screenAccess = createScreenAccess();
        platform.panels = std::make_unique<FailingPanels>();
        delegate = std::make_unique<AppDelegate>(std::move(platform));
        delegate->applicationDidFinishLaunching();
        // The frame stays out of the way of the area.
        delegate->frame().window()->move(1300, 100);
        settle(500);
    }
};

// One session for the whole run, made by main() when there is an X display.
std::unique_ptr<Session> theSession;

Session* session() {
    return theSession.get();
}

void skipWithoutDisplay(benchmark::State& state) {
    state.SkipWithError("needs an X display: run under scripts/with-x");
}

void BM_CaptureToPreview(benchmark::State& state) {
    Session* s = session();
    if (!s) return skipWithoutDisplay(state);
    AppDelegate& app = *s->delegate;
    const double height = globalSpaceHeight();
    const Rect area = fromQtRect(QRectF(AREA), height);
    for (auto _ : state) {
        app.captureRoad().grabScreenArea(area, height);
        while (app.captureRoad().grabPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!app.preview().previewWindow()) state.SkipWithError("no preview opened");
        // The window shows on the next turns of the event loop, as it would for the user.
        QCoreApplication::processEvents();
    }
    app.preview().discardPreview();
}
// Real time throughout: the grab's work is done in the helper's process, and the
// compose's partly on the image workers' threads, none of which this thread's CPU time sees.
BENCHMARK(BM_CaptureToPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// What the user feels: Return on the frame (the capture it calls at once) until the
// preview window is mapped and exposed, the designed 0.4 s wait before the grab
// included. The goal is at most 0.45 s.
void BM_ReturnToPreviewShown(benchmark::State& state) {
    Session* s = session();
    if (!s) return skipWithoutDisplay(state);
    AppDelegate& app = *s->delegate;
    for (auto _ : state) {
        state.PauseTiming();
        app.preview().discardPreview();
        app.frame().window()->activateWindow();
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(app.frame().window()->winId())});
        QElapsedTimer waited;
        waited.start();
        while (QApplication::activeWindow() != app.frame().window() && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        settle(100);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // What Return calls, in the key's own turn of the event loop.
        app.captureRoad().capture();
        const auto shown = [&] {
            QWidget* preview = app.preview().previewWindow();
            return preview && preview->windowHandle() && preview->windowHandle()->isExposed();
        };
        while (!shown() && clock.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!shown()) {
            state.SkipWithError("no preview shown");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    app.preview().discardPreview();
    // The load the figure was taken under: the 1-minute load average over the cores.
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}
BENCHMARK(BM_ReturnToPreviewShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The same from a real key press: `xdotool key` presses the global hot key
// (Ctrl+Alt+Super+M), which the X server hands to the app's grab as it would any user's
// press. The clock starts as xdotool is launched, before the press exists, so the
// figure holds the tool's start as well (given alone as press_arrives_ms: launch until
// the app sees the press; press_to_shown_ms is the rest); the preview mapped and
// exposed stops it.
void BM_HotKeyToPreviewShown(benchmark::State& state) {
    Session* s = session();
    if (!s) return skipWithoutDisplay(state);
    AppDelegate& app = *s->delegate;
    if (!s->hotKey || !s->hotKey->isRegistered()) {
        state.SkipWithError("the global hot key could not be grabbed");
        return;
    }
    QElapsedTimer clock;
    qint64 pressArrived = -1;
    const QMetaObject::Connection seen =
        QObject::connect(s->hotKey, &GlobalHotKey::pressed, [&] { pressArrived = clock.nsecsElapsed(); });
    std::vector<double> arrivals, afterPress;
    for (auto _ : state) {
        state.PauseTiming();
        app.preview().discardPreview();
        settle(100);
        state.ResumeTiming();
        QProcess press;
        pressArrived = -1;
        clock.start();
        press.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
        const auto shown = [&] {
            QWidget* preview = app.preview().previewWindow();
            return preview && preview->windowHandle() && preview->windowHandle()->isExposed();
        };
        while (!shown() && clock.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!shown() || pressArrived < 0) {
            state.SkipWithError("no preview shown after the key press");
            break;
        }
        const qint64 shownAt = clock.nsecsElapsed();
        state.SetIterationTime(double(shownAt) / 1e9);
        arrivals.push_back(double(pressArrived) / 1e6);
        afterPress.push_back(double(shownAt - pressArrived) / 1e6);
        press.waitForFinished(5000);
    }
    QObject::disconnect(seen);
    app.preview().discardPreview();
    state.counters["press_arrives_ms"] = medianOf(arrivals);
    state.counters["press_to_shown_ms"] = medianOf(afterPress);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}
BENCHMARK(BM_HotKeyToPreviewShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The reference: the helper program's grab of the same area alone.
void BM_HelperGrabAlone(benchmark::State& state) {
    Session* s = session();
    if (!s) return skipWithoutDisplay(state);
    ToolScreenGrabber grabber(s->tool, ToolScreenGrabber::DEFAULT_TIMEOUT);
    const QString path = s->dir.filePath(QStringLiteral("grab.png"));
    for (auto _ : state) {
        if (!grabber.grabRegion(AREA, path).grabbed()) state.SkipWithError("grab failed");
    }
}
BENCHMARK(BM_HelperGrabAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The second reference: composing that grab into a mockup alone.
void BM_ComposeAlone(benchmark::State& state) {
    Session* s = session();
    if (!s) return skipWithoutDisplay(state);
    const QString grab = s->dir.filePath(QStringLiteral("compose-source.png"));
    ToolScreenGrabber(s->tool, ToolScreenGrabber::DEFAULT_TIMEOUT).grabRegion(AREA, grab);
    const QString out = s->dir.filePath(QStringLiteral("compose-out.png"));
    for (auto _ : state)
        createPhoneMockup(grab, out, s->delegate->frame().style());
}
BENCHMARK(BM_ComposeAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

// The application and the session live exactly as long as the benchmarks run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::unique_ptr<QApplication> application;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        application = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        theSession = std::make_unique<Session>();
    }
    benchmark::RunSpecifiedBenchmarks();
    theSession.reset();
    benchmark::Shutdown();
    return 0;
}
