// Quitting while a GIF export runs: the controls go first, and the export they started
// stops with them, so the pool's wait at quit ends at once and no GIF is left half made.
#include "motion/RecordingControls.h"

#include "core/AppSettings.h"
#include "core/ScreenCoordinates.h"
#include "motion/MotionFixture.h"
#include "platform/MovieWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class GifExportQuitTest : public MotionFixture {
  protected:
    GifExportQuitTest() {
        setLastSaveDirectory(settings, saveFolder_);
        // A frame window whose phone screen area can be recorded.
        frame.makeWindow().setGeometry(QRect(500, 100, 400, 600));
        const double height = globalSpaceHeight();
        frame.screenArea = fromQtRect(QRectF(512, 112, 376, 500), height);
        frame.screenAreaPixels = QRect(512, 112, 376, 500);
        frame.visible = fromQtRect(QRectF(0, 0, 1920, 1080), height);
    }

    // A movie whose export takes a while: 9 s of large frames, each unlike the one before.
    static void writeLargeMovie(const QString& path) {
        auto writer = createMovieWriter(path, QSize(960, 720));
        ASSERT_TRUE(writer);
        QImage frame(960, 720, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 9 * 30; ++i) {
            QPainter painter(&frame);
            for (int band = 0; band < 24; ++band)
                painter.fillRect(0, band * 30, 960, 30, QColor::fromHsv((band * 15 + i * 7) % 360, 200, 220));
            painter.end();
            ASSERT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30));
        }
        ASSERT_TRUE(writer->finish());
    }

    QString saveFolder_ = dir.filePath("Movies");
};

TEST_F(GifExportQuitTest, TheExportStopsWhenTheControlsGo) {
    auto controls = std::make_unique<RecordingControls>(context(), clock, [] { return true; });
    controls->setRecorderFactory(recorders);
    controls->registerCommands(commands);
    controls->toggleVideoRecording();
    controls->toggleVideoRecording();
    ASSERT_FALSE(recorders.moviePaths.isEmpty());
    const QString movie = recorders.moviePaths.last();
    writeLargeMovie(movie);
    recorders.recorders.back()->complete(movie, std::nullopt);
    settle();
    ASSERT_EQ(controls->lastVideoPath(), movie);

    // How long the export takes when nothing stops it.
    QElapsedTimer clock;
    clock.start();
    menuItem(MenuRow::exportLastVideoAsGIF)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.flashes.last() == QStringLiteral("GIF exported ✓"); }, 60000));
    const qint64 whole = clock.elapsed();

    // Quit while the next export reads the movie: the controls go, then the pools are
    // waited for.
    menuItem(MenuRow::exportLastVideoAsGIF)->trigger();
    clock.restart();
    controls.reset();
    pools.userInitiated().waitForDone();
    const qint64 wait = clock.elapsed();
    EXPECT_LT(wait, whole / 2) << "the wait at quit took " << wait << " ms of an export of " << whole << " ms";
    settle();
    const QStringList gifs = QDir(saveFolder_).entryList({QStringLiteral("*.gif*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(gifs.size(), 1) << "only the first export's GIF: " << gifs.join(", ").toStdString();
}

} // namespace
