// The capture library's speed measures, each beside its reference in the same run: the
// App Store set export against Qt's default PNG save of the same three slides; the
// history window on 50 phone-sized PNG captures (first paint, all thumbnails) against
// decoding the same files one after another. The text search is measured with the text
// index, in TextIndexBench. Each iteration times the measure and its reference back to
// back, in turns first, and the counters give the medians over the iterations, so that a
// loaded machine slows both alike.
#include "core/AppSettings.h"
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/KeyLatch.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "core/PreviewOpener.h"
#include "core/ScreenActivity.h"
#include "core/StyleControl.h"
#include "library/AppStoreSet.h"
#include "library/CaptureHistory.h"
#include "library/CompositeExports.h"
#include "library/HistoryWindow.h"
#include "library/TextSearch.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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

// The services the library's features reach, doing nothing beyond what the features
// themselves need: settings and the text index in a temporary folder, no panels (the
// settings never ask where to save), no desktop, and a frame window, style controls,
// menu keys and preview that ignore what they are asked.
class QuietServices : private FrameWindowControl, StyleControl, MenuKeys, public PreviewOpener {
  public:
    QuietServices(const QString& outputFolder, const std::vector<HistoryItem>& history) {
        setLastSaveDirectory(settings(), outputFolder);
        settings().setBoolean(settingskeys::askWhereToSave, false);
        std::vector<CaptureRecord> records;
        for (const HistoryItem& item : history)
            records.push_back({item.path, item.date.value_or(0)});
        setCaptureHistory(settings(), records);
        style.backdrop = Backdrop::sunset;
        lastCapture.lastSourceURL = Source::shared().path;
    }

    FeatureContext& context() { return context_; }
    void openFileInPreview(const QString&) override {}

  private:
    static Platform quietPlatform(const QTemporaryDir& folder) {
        Platform made;
        made.settings = std::make_unique<Settings>(folder.filePath(QStringLiteral("Caselume.conf")));
        made.picturesPath = folder.path();
        return made;
    }
    Settings& settings() { return *platform.settings; }

    QWidget* frameWindow() const override { return nullptr; }
    QScreen* frameScreen() const override { return nullptr; }
    Rect phoneScreenAreaOnScreen() const override { return {}; }
    QRect phoneScreenAreaInPixels() const override { return {}; }
    double backingScale() const override { return 1; }
    double screenRatio() const override { return 0.5; }
    std::optional<Rect> visibleFrame() const override { return std::nullopt; }
    bool barAbovePhone() const override { return false; }
    void setBarAbovePhone(bool) override {}
    void placeFrame(const Rect&, bool, std::function<void()> = {}) override {}
    void hideFrame() override {}
    void bringFrameToFront() override {}
    void flash(const QString&) override {}
    void setPlainScreenArea(bool) override {}
    bool geometryLocked() const override { return false; }
    void changeStyle(const StyleConfig&) override {}
    void attachStylePopups(const StylePopups&) override {}
    void showStyleIn(const StylePopups&) override {}
    void installMenuKeys(QWidget*) override {}

    // Every settings write is synced to disk; that is not what these measures are about,
    // so the settings live in memory where the system offers it.
    QTemporaryDir folder{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/caselume-bench-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/caselume-bench-XXXXXX")};
    Platform platform = quietPlatform(folder);
    StyleConfig style;
    LastCapture lastCapture;
    SqliteTextIndex index{folder.filePath(QStringLiteral("Caselume.sqlite")), foldedForSearch};
    CaptureRecords records{*platform.settings, index, nullptr, nullptr};
    BackgroundPools pools;
    ScreenActivity activity;
    KeyLatch keyLatch;
    FeatureContext context_{platform, *platform.settings, style,   *this, *this, lastCapture, records, pools,
                            *this,    activity,           keyLatch};
};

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
        QuietServices services(out.path(), {});
        CompositeExports exports(services.context());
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
        QuietServices services(fixtures.folder.path(), fixtures.captures);
        CaptureHistory history(services.context(), services);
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
