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

class MotionX11Test : public FeatureFixture {};

TEST_F(MotionX11Test, RecordsTheScreenAreaAndExportsItAsGif) {
    ColourWindow window({300, 200, 300, 420}, Qt::Widget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);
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
    QTest::qWait(100);
    const QString movie = dir.filePath("Framed Video.mp4");
    FramedVideoRecorder recorder(area, StyleConfig(), movie);
    recorder.start();
    ASSERT_TRUE(recorder.isReady());
    QTimer::singleShot(1000, &window, [&] { window.setColour(colours[1]); });
    QTimer::singleShot(2000, &window, [&] { window.setColour(colours[2]); });
    QTest::qWait(3000);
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
    EXPECT_GE(facts->frameTimes.size(), 80u);
    EXPECT_LE(facts->frameTimes.size(), 92u);

    auto reader = openMovieFrameReader(movie);
    ASSERT_TRUE(reader);
    const auto frames = reader->framesAt({0.5, 1.5, 2.5});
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
    EXPECT_GE(gifReader.imageCount(), 28);
    EXPECT_LE(gifReader.imageCount(), 31);
    const QImage first = gifReader.read();
    EXPECT_EQ(first.size(), canvas);
    EXPECT_EQ(gifReader.nextImageDelay(), 100);
    EXPECT_TRUE(near(first.pixelColor(canvas.width() / 2, canvas.height() / 2), colours[0], 50));
}

TEST_F(MotionX11Test, SceneSnapSavesEachMarkedChangeOnly) {
    ColourWindow window({400, 150, 240, 400}, Qt::Widget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);
    const QRect pixels = areaOf(window).pixels;
    // The frame window stands aside, unshown: only the area it names is watched.
    frame.window = std::make_unique<QWidget>();
    frame.screenAreaPixels = pixels;
    const QString output = screenshotsDirectory(platform);
    SceneSnap snap(context());
    auto history = [&] { return captureRecords.history(); };

    snap.toggleSceneSnap();
    QTimer::singleShot(1500, &window, [&] { window.setColour(Qt::white); });
    QTimer::singleShot(5500, &window, [&] { window.setColour(Qt::black); });
    QTest::qWait(4500);
    EXPECT_EQ(history().size(), 1u);
    QTest::qWait(4000);
    snap.toggleSceneSnap();
    EXPECT_EQ(history().size(), 2u) << frame.flashes.join(" | ").toStdString();
    EXPECT_EQ(QDir(output).entryList({"Scene *.png"}).size(), 2);
    EXPECT_EQ(frame.flashes.last(), QStringLiteral("Scene Snap off — 2 scenes saved"));
}

} // namespace
