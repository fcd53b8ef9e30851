// The capture library's speed measures, each beside its reference in the same run: the
// App Store set export against Qt's default PNG save of the same three slides; the
// history window on 50 phone-sized PNG captures (first paint, all thumbnails) against
// decoding the same files one after another. The text search is measured with the text
// index, in TextIndexBench. Each iteration times the measure and its reference back to
// back, in turns first, and the counters give the medians over the iterations, so that a
// loaded machine slows both alike.
#include "library/AppStoreSet.h"
#include "library/CaptureHistory.h"
#include "library/CompositeExports.h"
#include "library/HistoryWindow.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using namespace benchsupport;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "LibraryBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The raw source of the exports, made once for the whole run.
struct Source {
    QTemporaryDir folder;
    QString path;

    static Source& shared() {
        static Source source;
        return source;
    }

  private:
    Source() {
        path = folder.filePath(QStringLiteral("source.png"));
        interfaceScreenshot(0).save(path, "png");
    }
};

// The history's captures, made once for the whole run.
struct Fixtures {
    QTemporaryDir folder;
    std::vector<HistoryItem> captures;

    static Fixtures& shared() {
        static Fixtures fixtures;
        return fixtures;
    }

  private:
    Fixtures() {
        for (int i = 0; i < 50; ++i) {
            const QString path = folder.filePath(QStringLiteral("iPhone Mockup %1.png").arg(i));
            interfaceScreenshot(i + 1).save(path, "png");
            captures.push_back({path, 1'700'000'000.0 - i});
        }
    }
};

LibraryServices quietServices(const QString& outputFolder, const std::vector<HistoryItem>& history) {
    LibraryServices services;
    services.flash = [](const QString&) {};
    services.lastSaveDirectory = [outputFolder] { return outputFolder; };
    services.setLastSaveDirectory = [](const QString&) {};
    services.askWhereToSave = [] { return false; };
    services.refitFrame = [] {};
    services.revealInFolder = [](const QString&) {};
    services.openFileInPreview = [](const QString&) {};
    services.style = [] {
        StyleConfig style;
        style.backdrop = Backdrop::sunset;
        return style;
    };
    services.lastSourceURL = [] { return std::optional<QString>(Source::shared().path); };
    services.setLastOutputURL = [](const QString&) {};
    services.captureHistory = [history] { return history; };
    services.setCaptureHistory = [](const std::vector<HistoryItem>&) {};
    services.recordHistory = [](const QString&) {};
    return services;
}

void BM_AppStoreSetExportBesideQtSave(benchmark::State& state) {
    application();
    StyleConfig style;
    style.backdrop = Backdrop::sunset;
    const QImage phone = phoneOnlyRender(Source::shared().path, style);
    std::vector<QImage> slides;
    for (const AppStoreSlide& slide : appStoreSlides())
        slides.push_back(*drawAppStoreSlide(slide, phone, currentBackdropColors(style)));
    const auto qtSave = [&] {
        QTemporaryDir out;
        const auto start = Clock::now();
        for (size_t i = 0; i < slides.size(); ++i)
            slides[i].save(out.filePath(appStoreSlides()[i].name + QStringLiteral(".png")), "PNG");
        return secondsSince(start);
    };
    const auto exportSet = [] {
        QTemporaryDir out;
        CompositeExports exports(quietServices(out.path(), {}));
        const auto start = Clock::now();
        exports.exportAppStoreSet();
        return secondsSince(start);
    };
    Pairs pairs;
    for (auto _ : state)
        state.SetIterationTime(pairs.run(exportSet, qtSave));
    state.counters["export_ms"] = medianOf(pairs.measured) * 1000;
    state.counters["qt_save_ms"] = medianOf(pairs.reference) * 1000;
    state.counters["ratio_to_qt_save"] = medianOf(pairs.ratios);
}

void BM_HistoryWindowOpenBesideOneByOneDecode(benchmark::State& state) {
    application();
    const Fixtures& fixtures = Fixtures::shared();
    std::vector<double> firstPaints;
    const auto oneByOne = [&] {
        const auto start = Clock::now();
        for (const HistoryItem& capture : fixtures.captures)
            benchmark::DoNotOptimize(
                QImage(capture.path).scaled(144, 144, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return secondsSince(start);
    };
    const auto openWindow = [&] {
        CaptureHistory history(quietServices(fixtures.folder.path(), fixtures.captures));
        const auto start = Clock::now();
        history.showHistory();
        HistoryWindow* window = history.historyWindow();
        window->repaint();
        QCoreApplication::processEvents();
        firstPaints.push_back(secondsSince(start));
        QEventLoop loop;
        QObject::connect(window, &HistoryWindow::thumbnailsReady, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (window->pendingThumbnails() > 0) loop.exec();
        const double seconds = secondsSince(start);
        window->close();
        return seconds;
    };
    Pairs pairs;
    for (auto _ : state)
        state.SetIterationTime(pairs.run(openWindow, oneByOne));
    state.counters["first_paint_ms"] = medianOf(firstPaints) * 1000;
    state.counters["all_thumbnails_ms"] = medianOf(pairs.measured) * 1000;
    state.counters["one_by_one_ms"] = medianOf(pairs.reference) * 1000;
    state.counters["ratio_to_one_by_one"] = medianOf(pairs.ratios);
}

} // namespace

BENCHMARK(BM_AppStoreSetExportBesideQtSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_HistoryWindowOpenBesideOneByOneDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
