// Recording, GIF export and Scene Snap against the real X server: a window of ours
// changes colour on a timer while the recorder or Scene Snap watch it.
#include "core/AppSettings.h"
#include "fakes/FeatureFixture.h"
#include "fakes/TestWindows.h"
#include "motion/FramedVideoRecorder.h"
#include "motion/GifExport.h"
#include "motion/SceneSnap.h"
#include "motion/StopPanel.h"
#include "motion/StopPanelPlacement.h"
#include "platform/MovieFrameReader.h"
#include "platform/ScreenPixels.h"

#include <QDir>
#include <QImageReader>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The window's inner part, away from its edges, in points and in X pixels.
RecordingArea areaOf(const QWidget& window) {
    const QRectF inner(20, 20, window.width() - 40, window.height() - 40);
    return {QRectF(window.mapToGlobal(inner.topLeft().toPoint()), inner.size()), window.devicePixelRatioF(),
            windowAreaInPixels(&window, inner)};
}

bool near(QColor actual, QColor expected, int tolerance = 40) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Whether the screen shows `colour` in the middle of `window`.
bool shows(const QWidget& window, QColor colour) {
    const QPoint middle = window.mapToGlobal(window.rect().center());
    const QImage grab = window.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
    return !grab.isNull() && near(grab.pixelColor(0, 0), colour, 10);
}

class MotionX11Test : public FeatureFixture {};

TEST_F(MotionX11Test, RecordsTheScreenAreaAndExportsItAsGif) {
    ColourWindow window({300, 200, 300, 420}, Qt::Widget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(window, Qt::black); }));
    const RecordingArea area = areaOf(window);
    ASSERT_EQ(area.pixels.size(), QSize(260, 380));

    // The stop panel stands where the controls put it: outside the recorded area.
    StopPanel panel;
    const QRectF visible = window.screen()->availableGeometry();
    const QRectF panelGeometry = stopPanelGeometry(window.frameGeometry(), visible, area.points);
    panel.move(panelGeometry.topLeft().toPoint());
    panel.show();
    EXPECT_FALSE(panelGeometry.intersects(area.points));

    const QColor colours[] = {QColor(230, 30, 30), QColor(30, 200, 40), QColor(40, 50, 230)};
    window.setColour(colours[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(window, colours[0]); }));
    const QString movie = dir.filePath("Framed Video.mp4");
    FramedVideoRecorder recorder(area, StyleConfig(), movie);
    recorder.start();
    ASSERT_TRUE(recorder.isReady());
    // Each colour stays for a second or more of the movie's clock (30 frame times a
    // second), the next one set only once it is on the screen, however late: the frames
    // are read from the middle of the time each colour was surely shown.
    const auto frameTimes = [&] { return recorder.statistics().deadlines; };
    std::vector<double> middles;
    int shownFrom = 0;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameTimes() >= shownFrom + 30; }, 30000));
        middles.push_back((shownFrom + frameTimes()) / 2.0 / 30);
        if (i == 3) break;
        window.setColour(colours[i]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shows(window, colours[i]); }, 30000));
        shownFrom = frameTimes();
    }
    std::optional<QString> saved;
    bool done = false;
    recorder.stop([&](std::optional<QString> path, std::optional<QString>) {
        saved = path;
        done = true;
    });
    ASSERT_TRUE(recorder.waitUntilStopped(std::chrono::seconds(10)));
    ASSERT_TRUE(saved);

    const auto facts = readMovieFacts(movie);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->codec, "h264");
    EXPECT_EQ(QSize(facts->width, facts->height), recorder.canvasSize());
    // No more frames than frame times, however many a loaded machine drops.
    EXPECT_EQ(int(facts->frameTimes.size()), recorder.statistics().appended);
    EXPECT_LE(int(facts->frameTimes.size()), recorder.statistics().deadlines);

    auto reader = openMovieFrameReader(movie);
    ASSERT_TRUE(reader);
    const double duration = reader->duration();
    const auto frames = reader->framesAt(middles);
    ASSERT_EQ(frames.size(), 3u);
    const QSize canvas = recorder.canvasSize();
    for (int i = 0; i < 3; ++i) {
        // The whole screen area shows the window's colour: nothing of ours is in it.
        for (double fx : {0.3, 0.5, 0.7})
            for (double fy : {0.2, 0.5, 0.8}) {
                const QColor pixel =
                    frames[size_t(i)].pixelColor(int(canvas.width() * fx), int(canvas.height() * fy));
                EXPECT_TRUE(near(pixel, colours[i]))
                    << "second " << i << " at " << fx << "," << fy << ": " << pixel.name().toStdString();
            }
    }

    // The GIF of it.
    const QString gif = dir.filePath("Framed Video.gif");
    std::optional<bool> written;
    exportGIF(movie, gif, 10, 60, [&](bool ok) { written = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 30000));
    ASSERT_TRUE(*written);
    QImageReader gifReader(gif);
    EXPECT_EQ(gifReader.loopCount(), -1);
    // Ten a second of the movie, at most 60.
    EXPECT_NEAR(gifReader.imageCount(), std::min(duration * 10, 60.0), 2) << duration << " s";
    const QImage first = gifReader.read();
    EXPECT_EQ(first.size(), canvas);
    EXPECT_EQ(gifReader.nextImageDelay(), 100);
    EXPECT_TRUE(near(first.pixelColor(canvas.width() / 2, canvas.height() / 2), colours[0], 50));
}

TEST_F(MotionX11Test, SceneSnapSavesEachMarkedChangeOnly) {
    ColourWindow window({400, 150, 240, 400}, Qt::Widget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(window, Qt::black); }));
    const QRect pixels = areaOf(window).pixels;
    // The frame window stands aside, unshown: only the area it names is watched.
    frame.window = std::make_unique<QWidget>();
    frame.screenAreaPixels = pixels;
    const QString output = screenshotsDirectory(platform);
    SceneSnap snap(context());
    auto history = [&] { return captureRecords.history(); };

    snap.toggleSceneSnap();
    // The first poll takes the scene as it stands; made here, so that it comes before the
    // change however late the timer's polls come.
    snap.pollSceneSnap();
    EXPECT_TRUE(history().empty());
    window.setColour(Qt::white);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history().empty(); }, 30000));
    // An unchanged scene is not saved again.
    QTest::qWait(3 * SceneSnap::POLL_INTERVAL.count());
    EXPECT_EQ(history().size(), 1u);
    window.setColour(Qt::black);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history().size() >= 2; }, 30000));
    snap.toggleSceneSnap();
    EXPECT_EQ(history().size(), 2u) << frame.flashes.join(" | ").toStdString();
    EXPECT_EQ(QDir(output).entryList({"Scene *.png"}).size(), 2);
    EXPECT_EQ(frame.flashes.last(), QStringLiteral("Scene Snap off — 2 scenes saved"));
}

} // namespace
