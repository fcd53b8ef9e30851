// Framed video and Scene Snap through the controller on a real X server: a window of
// ours under the frame changes colour while the real recorder or Scene Snap watch it.
#include "core/AppSettings.h"
#include "core/CaptureRecords.h"
#include "e2e/RealRoadFixture.h"
#include "fakes/TestWindows.h"
#include "motion/FramedVideoRecorder.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"
#include "motion/VideoFrameGeometry.h"
#include "platform/MovieFrameReader.h"
#include "platform/ScreenRegionGrabber.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

bool near(QColor actual, QColor expected, int tolerance = 40) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The pixels of `image` that are not near `colour`.
int pixelsOtherThan(const QImage& image, QColor colour, int tolerance) {
    int other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixelColor(x, y), colour, tolerance)) ++other;
    return other;
}

class MotionRoadX11 : public RealRoadFixture {
  protected:
    // Whether the screen shows `colour` in the middle of the phone's screen area.
    bool showsUnderThePhone(AppDelegate& app, QColor colour) {
        const QRect pixels = app.frame().phoneScreenAreaInPixels();
        const std::optional<QImage> middle = reader.read(QRect(pixels.center(), QSize(1, 1)));
        return middle && near(middle->pixelColor(0, 0), colour, 10);
    }

    ScreenRegionReader reader;
    std::unique_ptr<ColourWindow> under;

    void TearDown() override {
        delegate.reset();
        under.reset();
        RealRoadFixture::TearDown();
    }

    QString saveFolder() const { return dir.filePath(QStringLiteral("Movies")); }

    // A colour window over the whole screen, and the controller above it with the island on.
    AppDelegate& start() {
        under = std::make_unique<ColourWindow>(QRect(0, 0, 1920, 1080));
        under->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(under.get()));
        Platform platform = realPlatform();
        platform.settings->setText(QStringLiteral("lastSaveDirectory"), saveFolder());
        StyleConfig style;
        style.island = true;
        style.save(*platform.settings);
        AppDelegate& app = launch(std::move(platform));
        EXPECT_TRUE(app.frame().phoneView()->showIsland());
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsUnderThePhone(app, Qt::black); }));
        return app;
    }
};

TEST_F(MotionRoadX11, RecordingThroughTheControllerHoldsOnlyWhatLiesUnderThePhone) {
    AppDelegate& app = start();
    const QColor colours[] = {QColor(230, 30, 30), QColor(30, 200, 40)};
    under->setColour(colours[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsUnderThePhone(app, colours[0]); }));

    app.recordingControls().toggleVideoRecording();
    ASSERT_NE(app.recordingControls().recorder(), nullptr)
        << (warnings.empty() ? "" : warnings.front().second.toStdString());
    // What the recorder grabs once the frame has made way: the window's colour only, no
    // island, no bezel corner.
    const QRect pixels = app.frame().phoneScreenAreaInPixels();
    std::optional<QImage> live;
    const bool plain = QTest::qWaitFor([&] {
        live = reader.read(pixels);
        return live && pixelsOtherThan(*live, colours[0], 8) == 0;
    });
    ASSERT_TRUE(live);
    EXPECT_TRUE(plain) << pixelsOtherThan(*live, colours[0], 8) << " pixels of another colour";

    // Each colour for most of a second of the movie's clock (30 frame times a second), the
    // second one counted from when it is on the screen, however late. The movie holds
    // the last frame the encoder took, and on a starved machine it takes one now and then
    // (13 of 40 grabs, none for 20 frame times): the first colour is read from the middle
    // of its time, the second at the end, once frames grabbed after it showed are in.
    auto* recorder = dynamic_cast<FramedVideoRecorder*>(app.recordingControls().recorder());
    ASSERT_TRUE(recorder);
    const auto frameTimes = [&] { return recorder->statistics().deadlines; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameTimes() >= 24; }, 30000));
    const int changedAt = frameTimes();
    under->setColour(colours[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsUnderThePhone(app, colours[1]); }, 30000));
    const int shownFrom = frameTimes();
    // One frame may be in the encoder and one waiting for it, both grabbed before: the
    // third taken after this was grabbed with the second colour on the screen.
    const int appendedBefore = recorder->statistics().appended;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return frameTimes() >= shownFrom + 24 && recorder->statistics().appended >= appendedBefore + 3;
        },
        60000));
    // Every frame taken so far was grabbed before this frame time.
    const int lastShown = frameTimes();
    app.recordingControls().toggleVideoRecording();
    EXPECT_EQ(app.recordingControls().recorder(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.recordingControls().isStopping(); }, 10000));

    ASSERT_TRUE(app.recordingControls().lastVideoPath());
    const QString movie = *app.recordingControls().lastVideoPath();
    EXPECT_EQ(QFileInfo(movie).absolutePath(), QDir(saveFolder()).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(movie));
    ASSERT_FALSE(app.captureRecords().history().empty());
    EXPECT_EQ(app.captureRecords().history().front().path, movie);

    const auto facts = readMovieFacts(movie);
    ASSERT_TRUE(facts);
    const std::optional<VideoCanvas> canvas =
        videoCanvas(QSizeF(pixels.size()) / app.frame().backingScale(), app.frame().backingScale());
    ASSERT_TRUE(canvas);
    ASSERT_EQ(QSize(facts->width, facts->height), QSize(canvas->width, canvas->height));
    const VideoFrameLayout layout = videoFrameLayout(*canvas, app.frame().style());
    auto movieReader = openMovieFrameReader(movie);
    ASSERT_TRUE(movieReader);
    // The movie starts with its first frame kept, so it may end before frame time lastShown.
    ASSERT_FALSE(std::isnan(movieReader->duration()));
    const double last = std::min((lastShown - 0.5) / 30, movieReader->duration() - 0.5 / 30);
    const auto frames = movieReader->framesAt({0.0, changedAt / 2.0 / 30, last});
    ASSERT_EQ(frames.size(), 3u);
    // The first frame, taken as the screen area turned plain, is the later ones' picture
    // everywhere: none of the window's own corners or island from before it turned.
    int changedInFirst = 0;
    const QRect whole = layout.screen.toAlignedRect() & frames[0].rect();
    for (int y = whole.top(); y <= whole.bottom(); ++y)
        for (int x = whole.left(); x <= whole.right(); ++x) {
            const QColor a = frames[1].pixelColor(x, y), b = frames[0].pixelColor(x, y);
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())}) > 40)
                ++changedInFirst;
        }
    EXPECT_EQ(changedInFirst, 0) << "pixels of the first frame unlike the later ones";
    // The movie's screen, its own island and rounded corners aside, shows the colours in order.
    const QRectF screen = layout.screen.adjusted(layout.screenRadius, 4, -layout.screenRadius, -4);
    const QRectF island = layout.island ? layout.island->adjusted(-6, -6, 6, 6) : QRectF();
    for (int i = 0; i < 2; ++i) {
        int other = 0;
        for (double fy = 0; fy <= 1; fy += 0.05)
            for (double fx = 0; fx <= 1; fx += 0.05) {
                const QPointF at(screen.x() + screen.width() * fx, screen.y() + screen.height() * fy);
                if (island.contains(at)) continue;
                if (!near(frames[size_t(i) + 1].pixelColor(at.toPoint()), colours[i])) ++other;
            }
        EXPECT_EQ(other, 0) << "frame " << i;
    }
}

TEST_F(MotionRoadX11, SceneSnapThroughTheControllerSavesWhenTheWindowUnderThePhoneChanges) {
    AppDelegate& app = start();
    QAction* snap = nullptr;
    for (QAction* item : app.applicationMenu()->actions())
        if (item->text() == QStringLiteral("Scene Snap")) snap = item;
    ASSERT_TRUE(snap);
    snap->trigger();
    ASSERT_TRUE(app.sceneSnap().isActive());
    EXPECT_TRUE(app.frame().phoneView()->plainScreenArea());

    QTest::qWait(2500);
    EXPECT_EQ(app.sceneSnap().count(), 0) << "nothing saved while the window stands still";
    under->setColour(Qt::white);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.sceneSnap().count() == 1; }, 30000));
    QTest::qWait(1500);
    snap->trigger();
    EXPECT_FALSE(app.sceneSnap().isActive());
    EXPECT_FALSE(app.frame().phoneView()->plainScreenArea());

    const QStringList scenes =
        QDir(screenshotsDirectory(app.platform())).entryList({QStringLiteral("Scene *.png")});
    ASSERT_EQ(scenes.size(), 1);
    const QString saved = QDir(screenshotsDirectory(app.platform())).filePath(scenes[0]);
    EXPECT_EQ(app.lastCapture().lastOutputURL, saved);
    ASSERT_FALSE(app.captureRecords().history().empty());
    EXPECT_EQ(app.captureRecords().history().front().path, saved);
}

} // namespace
