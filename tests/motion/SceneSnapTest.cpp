/*
 * Runs Scene Snap with a painted screen, numbered scratch files and a clock moved by hand, so that
 * poll() decides what is seen and when. A poll grabs the phone's area, and a marked change is
 * framed and saved in the output folder, entered in the history and announced. The tests look at
 * the files on disk as well as at the flashes and the menu's check mark. Pauses, failed grabs,
 * failed saves and the cap on scenes are each brought about through the fakes.
 */
#include "motion/SceneSnap.h"

#include "core/AppSettings.h"
#include "motion/MotionFixture.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A screen of one flat colour; an invalid colour cannot be read.
class PaintedScreen : public SceneGrabber {
  public:
    std::optional<QImage> grab(const QRect& area) override {
        // Noted before the colour is looked at, so failed grabs are listed too.
        grabbedAreas << area;
        if (!colour.isValid()) return std::nullopt;
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    QColor colour = Qt::black;
    QList<QRect> grabbedAreas;
};

// Numbered scratch files in a folder the test chooses.
class NumberedScratchFiles : public ScratchFiles {
  public:
    // Only makes up a name, from 1 upwards, and neither creates the file nor checks the folder.
    // That lets a test hand out paths that cannot be written.
    std::optional<QString> freshPath(const QString& prefix) override {
        return folder + QLatin1Char('/') + prefix + QString::number(++made) + ".png";
    }

    QString folder;
    int made = 0;
};

class SceneSnapTest : public MotionFixture {
  protected:
    SceneSnapTest() {
        scratch_.folder = dir.filePath("scratch");
        // The pictures folder (and with it the output folder) lies in the scratch folder,
        // so that what stands in the output folder's way shows among the scratch files.
        QDir().mkpath(scratch_.folder);
        // Only the path is set and the folder is not made, which leaves room for a test to put a
        // file in its place.
        platform.picturesPath = scratch_.folder + "/Pictures";
        frame.makeWindow();
        frame.screenAreaPixels = QRect(10, 20, 60, 120);
        clock.wallClock = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
        clock.step = 3s;
    }

    // Scene Snap with its row registered and the row's item made.
    std::unique_ptr<SceneSnap> makeSnap() {
        // The snap keeps a pointer to the screen, so it must be gone before the fixture. The tests
        // hold it in a local variable.
        auto snap = std::make_unique<SceneSnap>(context(), &screen_, clock, scratch_);
        snap->registerCommands(commands);
        item_ = menuItem(MenuRow::sceneSnap);
        return snap;
    }
    bool checked() const { return item_->isChecked(); }

    // One poll with the screen showing `colour`, 3 s after the one before.
    void poll(SceneSnap& snap, QColor colour) {
        screen_.colour = colour;
        // 3 s is more than the 2.5 s that must pass between two saves, so spacing never holds back
        // a change in these tests.
        clock.steady += 3s;
        snap.pollSceneSnap();
    }

    QString output() const { return screenshotsDirectory(platform); }
    QStringList savedScenes() const { return QDir(output()).entryList({"Scene *.png"}, QDir::Files); }
    // Lists files only. The Pictures folder does not show up here, but a file of that name does.
    QStringList temporaries() const { return QDir(scratch_.folder).entryList(QDir::Files); }
    const QStringList& flashes() const { return frame.flashes; }

    PaintedScreen screen_;
    NumberedScratchFiles scratch_;
    QAction* item_ = nullptr;
};

TEST_F(SceneSnapTest, WatchSavesAFramedSceneForEachMarkedChange) {
    const auto made = makeSnap();
    SceneSnap& snap = *made;
    snap.toggleSceneSnap();
    EXPECT_TRUE(snap.isActive());
    EXPECT_TRUE(frame.plainScreenArea);
    EXPECT_TRUE(checked());
    EXPECT_EQ(flashes().last(), QStringLiteral("Scene Snap on — watching (cap 200)"));

    poll(snap, Qt::black);
    poll(snap, Qt::black);
    EXPECT_TRUE(savedScenes().isEmpty()) << "the first poll and a still screen save nothing";
    poll(snap, Qt::white);
    ASSERT_EQ(savedScenes().size(), 1);
    EXPECT_EQ(screen_.grabbedAreas.last(), QRect(10, 20, 60, 120));
    const QString saved = QDir(output()).filePath(savedScenes().first());
    // Only the start of the time is compared, so the exact second of the save does not matter.
    EXPECT_TRUE(savedScenes().first().startsWith("Scene 2025-03-04 at 9.00.0"));
    EXPECT_EQ(lastCapture.lastOutputURL, saved);
    EXPECT_EQ(historyPaths(), QStringList{saved});
    ASSERT_TRUE(lastCapture.lastSourceURL) << "the raw grab is kept as the last capture's source";
    EXPECT_TRUE(QFile::exists(*lastCapture.lastSourceURL));
    EXPECT_EQ(flashes().last(), QStringLiteral("Scene 1 saved ✓"));
    EXPECT_GT(QImageReader(saved).size().width(), 60) << "framed";
    // The raw grab exists, as checked above, yet no file is left in the scratch folder itself, so
    // the kept source lies elsewhere.
    EXPECT_TRUE(temporaries().isEmpty());

    snap.toggleSceneSnap();
    EXPECT_FALSE(snap.isActive());
    EXPECT_FALSE(frame.plainScreenArea);
    EXPECT_FALSE(checked());
    EXPECT_EQ(flashes().last(), QStringLiteral("Scene Snap off — 1 scenes saved"));
    // Black after white would be a marked change, so a poll that still worked would save a second
    // scene.
    poll(snap, Qt::black);
    EXPECT_EQ(savedScenes().size(), 1) << "no poll after switching off";
}

TEST_F(SceneSnapTest, PausedPollsChangeNothing) {
    const auto made = makeSnap();
    SceneSnap& snap = *made;
    snap.toggleSceneSnap();
    poll(snap, Qt::black);
    QWidget preview;
    // An open preview window pauses the polls. With an unreadable screen, five real grabs would be
    // more than the three failures that end the watch.
    activity.setPreviewWindow(&preview);
    screen_.colour = QColor();
    for (int i = 0; i < 5; ++i)
        poll(snap, QColor());
    EXPECT_TRUE(snap.isActive()) << "paused polls are not failed grabs";
    activity.setPreviewWindow(nullptr);
    // White is a change only against the black seen before the pause. Had the pause cleared the
    // signature, this poll would merely remember white.
    poll(snap, Qt::white);
    EXPECT_EQ(savedScenes().size(), 1) << "compared with the signature from before the pause";
}

TEST_F(SceneSnapTest, ThreeFailedGrabsInARowStopTheWatch) {
    const auto made = makeSnap();
    SceneSnap& snap = *made;
    snap.toggleSceneSnap();
    // The missing area counts as the first failure and the two unreadable grabs as the second and
    // third, so both kinds share one count.
    std::unique_ptr<QWidget> window = std::move(frame.window); // no frame window: no area
    poll(snap, Qt::black);
    frame.window = std::move(window);
    frame.screenAreaPixels = QRect(0, 0, 10, 10);
    poll(snap, QColor());
    EXPECT_TRUE(snap.isActive());
    poll(snap, QColor());
    EXPECT_FALSE(snap.isActive());
    EXPECT_FALSE(checked());
    EXPECT_FALSE(frame.plainScreenArea);
    EXPECT_EQ(flashes().last(), QStringLiteral("Scene Snap stopped — screen grab failed"));

    // On again: counters start afresh.
    snap.toggleSceneSnap();
    // Two failures are one short of the limit, which shows that the three from before were
    // forgotten.
    poll(snap, QColor());
    poll(snap, QColor());
    EXPECT_TRUE(snap.isActive());
}

TEST_F(SceneSnapTest, CapOfTwoHundredScenes) {
    const auto made = makeSnap();
    SceneSnap& snap = *made;
    snap.toggleSceneSnap();
    poll(snap, Qt::black);
    int recorded = 0; // saves that entered the history at once
    QString lastRecorded;
    for (int i = 0; i < SCENE_CAP; ++i) {
        // Black was remembered first, so white on even and black on odd turns makes every poll a
        // marked change. The last turn, 199, ends on black.
        poll(snap, i % 2 ? Qt::black : Qt::white);
        const QStringList history = historyPaths();
        // Each save is counted as it reaches the top of the history, so the result does not depend
        // on how many entries the history keeps.
        if (!history.isEmpty() && history.first() == lastCapture.lastOutputURL &&
            history.first() != lastRecorded) {
            ++recorded;
            lastRecorded = history.first();
        }
    }
    EXPECT_EQ(snap.count(), 200);
    EXPECT_EQ(flashes().last(), QStringLiteral("Scene 200 saved ✓"));
    EXPECT_TRUE(snap.isActive());
    // The 200th save leaves the watch on. It is the next poll, again with a change, that ends it
    // without saving.
    poll(snap, Qt::white);
    EXPECT_FALSE(snap.isActive());
    EXPECT_EQ(flashes().last(), QStringLiteral("Scene Snap stopped — 200-scene cap"));
    EXPECT_EQ(snap.count(), 200);
    EXPECT_EQ(recorded, 200);
}

TEST_F(SceneSnapTest, FailedSavesStopTheWatchAndLeaveNoTemporaryFile) {
    {
        // The output folder cannot be made: a file stands in its way.
        QFile blocker(scratch_.folder + "/Pictures");
        // An empty file named Pictures is enough to keep a folder of that name from being made.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto made = makeSnap();
        SceneSnap& snap = *made;
        snap.toggleSceneSnap();
        poll(snap, Qt::black);
        poll(snap, Qt::white);
        EXPECT_FALSE(snap.isActive());
        EXPECT_EQ(flashes().last(), QStringLiteral("Scene Snap stopped — capture failed"));
        EXPECT_TRUE(captureRecords.history().empty());
        EXPECT_FALSE(lastCapture.lastOutputURL);
        // Only the blocking file is left, so the temporary grab was removed although the save
        // failed.
        EXPECT_EQ(temporaries(), QStringList{"Pictures"});
        // Removed so that the second case can fail only because of its scratch folder.
        QFile::remove(blocker.fileName());
    }
    {
        // The temporary PNG cannot be written.
        lastCapture.lastSourceURL.reset();
        // This folder is never made, so writing the grab to a path in it fails before there is
        // anything to frame.
        scratch_.folder = dir.filePath("gone");
        const auto made = makeSnap();
        SceneSnap& snap = *made;
        snap.toggleSceneSnap();
        poll(snap, Qt::black);
        poll(snap, Qt::white);
        EXPECT_FALSE(snap.isActive());
        EXPECT_EQ(flashes().last(), QStringLiteral("Scene Snap stopped — capture failed"));
        EXPECT_FALSE(QDir(scratch_.folder).exists());
        // Cleared at the start of this case, so a value here could only come from the failed save.
        EXPECT_FALSE(lastCapture.lastSourceURL);
    }
}

} // namespace
