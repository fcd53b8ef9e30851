#include "motion/SceneSnap.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class SceneSnapTest : public ::testing::Test {
  protected:
    SceneSnapTest() {
        dependencies_.flash = [this](const QString& message) { flashes_ << message; };
        dependencies_.sceneArea = [this] { return area_; };
        dependencies_.grabRegion = [this](const QRect& area) -> std::optional<QImage> {
            grabbedAreas_ << area;
            if (!screen_.isValid()) return std::nullopt;
            QImage image(area.size(), QImage::Format_RGB32);
            image.fill(screen_);
            return image;
        };
        dependencies_.pollsPaused = [this] { return paused_; };
        dependencies_.outputFolder = [this] { return output_; };
        dependencies_.style = [] { return StyleConfig(); };
        dependencies_.retainRawSource = [this](const QString& path) { rawSources_ << QFile::exists(path); };
        dependencies_.setLastOutput = [this](const QString& path) { lastOutput_ = path; };
        dependencies_.recordHistory = [this](const QString& path) { history_ << path; };
        dependencies_.setPlainScreenArea = [this](bool on) { plain_ = on; };
        dependencies_.setChecked = [this](bool on) { checked_ = on; };
        dependencies_.temporaryFile = [this](const QString& prefix) -> std::optional<QString> {
            return temporaryFolder_ + QLatin1Char('/') + prefix + QString::number(++temporaries_) + ".png";
        };
        dependencies_.clock = [this] { return clock_; };
        dependencies_.now = [this] { return QDateTime(QDate(2025, 3, 4), QTime(9, 0)).addSecs(temporaries_ * 3); };
    }

    // One poll with the screen showing `colour`, 3 s after the one before.
    void poll(SceneSnap& snap, QColor colour) {
        screen_ = colour;
        clock_ += 3s;
        snap.pollSceneSnap();
    }

    QStringList savedScenes() const { return QDir(output_).entryList({"Scene *.png"}, QDir::Files); }
    QStringList temporaries() const { return QDir(temporaryFolder_).entryList(QDir::Files); }

    QTemporaryDir folder_;
    QString output_ = folder_.filePath("Pictures/Caselume");
    QString temporaryFolder_ = folder_.path();
    std::optional<QRect> area_ = QRect(10, 20, 60, 120);
    QColor screen_ = Qt::black;
    bool paused_ = false;
    bool plain_ = false;
    bool checked_ = false;
    int temporaries_ = 0;
    SceneSnapWatch::Clock::time_point clock_{};
    QStringList flashes_;
    QList<QRect> grabbedAreas_;
    QList<bool> rawSources_;
    QString lastOutput_;
    QStringList history_;
    SceneSnapDependencies dependencies_;
};

TEST_F(SceneSnapTest, WatchSavesAFramedSceneForEachMarkedChange) {
    SceneSnap snap(dependencies_);
    snap.toggleSceneSnap();
    EXPECT_TRUE(snap.isActive());
    EXPECT_TRUE(plain_);
    EXPECT_TRUE(checked_);
    EXPECT_EQ(flashes_.last(), QStringLiteral("Scene Snap on — watching (cap 200)"));

    poll(snap, Qt::black);
    poll(snap, Qt::black);
    EXPECT_TRUE(savedScenes().isEmpty()) << "the first poll and a still screen save nothing";
    poll(snap, Qt::white);
    ASSERT_EQ(savedScenes().size(), 1);
    EXPECT_EQ(grabbedAreas_.last(), QRect(10, 20, 60, 120));
    const QString saved = QDir(output_).filePath(savedScenes().first());
    EXPECT_TRUE(savedScenes().first().startsWith("Scene 2025-03-04 at 9.00.0"));
    EXPECT_EQ(lastOutput_, saved);
    EXPECT_EQ(history_, QStringList{saved});
    EXPECT_EQ(rawSources_, QList<bool>{true});
    EXPECT_EQ(flashes_.last(), QStringLiteral("Scene 1 saved ✓"));
    EXPECT_GT(QImageReader(saved).size().width(), 60) << "framed";
    EXPECT_TRUE(temporaries().isEmpty());

    snap.toggleSceneSnap();
    EXPECT_FALSE(snap.isActive());
    EXPECT_FALSE(plain_);
    EXPECT_FALSE(checked_);
    EXPECT_EQ(flashes_.last(), QStringLiteral("Scene Snap off — 1 scenes saved"));
    poll(snap, Qt::black);
    EXPECT_EQ(savedScenes().size(), 1) << "no poll after switching off";
}

TEST_F(SceneSnapTest, PausedPollsChangeNothing) {
    SceneSnap snap(dependencies_);
    snap.toggleSceneSnap();
    poll(snap, Qt::black);
    paused_ = true;
    screen_ = QColor();
    for (int i = 0; i < 5; ++i)
        poll(snap, QColor());
    EXPECT_TRUE(snap.isActive()) << "paused polls are not failed grabs";
    paused_ = false;
    poll(snap, Qt::white);
    EXPECT_EQ(savedScenes().size(), 1) << "compared with the signature from before the pause";
}

TEST_F(SceneSnapTest, ThreeFailedGrabsInARowStopTheWatch) {
    SceneSnap snap(dependencies_);
    snap.toggleSceneSnap();
    area_.reset();
    poll(snap, Qt::black);
    area_ = QRect(0, 0, 10, 10);
    poll(snap, QColor());
    EXPECT_TRUE(snap.isActive());
    poll(snap, QColor());
    EXPECT_FALSE(snap.isActive());
    EXPECT_FALSE(checked_);
    EXPECT_FALSE(plain_);
    EXPECT_EQ(flashes_.last(), QStringLiteral("Scene Snap stopped — screen grab failed"));

    // On again: counters start afresh.
    snap.toggleSceneSnap();
    poll(snap, QColor());
    poll(snap, QColor());
    EXPECT_TRUE(snap.isActive());
}

TEST_F(SceneSnapTest, CapOfTwoHundredScenes) {
    SceneSnap snap(dependencies_);
    snap.toggleSceneSnap();
    poll(snap, Qt::black);
    for (int i = 0; i < SCENE_CAP; ++i)
        poll(snap, i % 2 ? Qt::black : Qt::white);
    EXPECT_EQ(snap.count(), 200);
    EXPECT_EQ(flashes_.last(), QStringLiteral("Scene 200 saved ✓"));
    EXPECT_TRUE(snap.isActive());
    poll(snap, Qt::white);
    EXPECT_FALSE(snap.isActive());
    EXPECT_EQ(flashes_.last(), QStringLiteral("Scene Snap stopped — 200-scene cap"));
    EXPECT_EQ(snap.count(), 200);
    EXPECT_EQ(history_.size(), 200);
}

TEST_F(SceneSnapTest, FailedSavesStopTheWatchAndLeaveNoTemporaryFile) {
    {
        // The output folder cannot be made: a file stands in its way.
        QFile blocker(folder_.filePath("Pictures"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SceneSnap snap(dependencies_);
        snap.toggleSceneSnap();
        poll(snap, Qt::black);
        poll(snap, Qt::white);
        EXPECT_FALSE(snap.isActive());
        EXPECT_EQ(flashes_.last(), QStringLiteral("Scene Snap stopped — capture failed"));
        EXPECT_TRUE(history_.isEmpty());
        EXPECT_TRUE(lastOutput_.isEmpty());
        EXPECT_EQ(temporaries(), QStringList{"Pictures"});
        QFile::remove(blocker.fileName());
    }
    {
        // The temporary PNG cannot be written.
        rawSources_.clear();
        temporaryFolder_ = folder_.filePath("gone");
        SceneSnap snap(dependencies_);
        snap.toggleSceneSnap();
        poll(snap, Qt::black);
        poll(snap, Qt::white);
        EXPECT_FALSE(snap.isActive());
        EXPECT_EQ(flashes_.last(), QStringLiteral("Scene Snap stopped — capture failed"));
        EXPECT_FALSE(QDir(temporaryFolder_).exists());
        EXPECT_TRUE(rawSources_.isEmpty());
    }
}

} // namespace
