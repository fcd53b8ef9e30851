// Framed video and Scene Snap through their menu rows, with a recorder that records
// nothing: the rows, what a recording is made of, the screen access both ask for, and
// the start-up sweep of the GIF exports' part files.
#include "core/AppSettings.h"
#include "core/ScreenCoordinates.h"
#include "motion/GifExport.h"
#include "motion/MotionFixture.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// Each test sets its fakes first, then calls build(), then fetches rows with menuItem(), which
// returns null for a row not yet registered. Triggering an item runs the registered handler, and
// the checks read the features, the frame and the recorder factory.
class MotionCommands : public MotionFixture {
  protected:
    MotionCommands() { frame.makeWindow(); }

    // Both features, their rows registered as the menu registers them.
    void build() {
        recording = std::make_unique<RecordingControls>(context());
        // Set before a row is triggered, so the recorders made are the fakes whose paths and areas
        // the tests read back.
        recording->setRecorderFactory(recorders);
        recording->registerCommands(commands);
        snap = std::make_unique<SceneSnap>(context());
        snap->registerCommands(commands);
    }

    // Null until build(). As members of the derived class, both features are destroyed before the
    // base's commands, recorder factory and menu items.
    std::unique_ptr<RecordingControls> recording;
    std::unique_ptr<SceneSnap> snap;
};

TEST_F(MotionCommands, RowsRecordRetitleAndMakeTheScreenAreaPlain) {
    build();
    // menuItem() makes a new item at each call and hands it over through `keptIn` where the
    // command has one, so the test holds on to this pointer to see its title change.
    QAction* record = menuItem(MenuRow::recordFramedVideo);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(), QStringLiteral("Record Framed Video…"));
    QAction* exportGif = menuItem(MenuRow::exportLastVideoAsGIF);
    ASSERT_TRUE(exportGif);
    EXPECT_EQ(exportGif->text(), QStringLiteral("Export Last Video as GIF…"));
    EXPECT_TRUE(exportGif->isEnabled());

    record->trigger();
    ASSERT_NE(recording->recorder(), nullptr);
    EXPECT_EQ(record->text(), QStringLiteral("Stop Recording Video"));
    EXPECT_TRUE(frame.plainScreenArea);
    EXPECT_TRUE(recording->isRecording());
    // The movie goes to the last save folder; the area is the phone's screen area.
    ASSERT_EQ(recorders.moviePaths.size(), 1);
    EXPECT_EQ(QFileInfo(recorders.moviePaths[0]).absolutePath(),
              QDir(lastSaveDirectory(platform)).absolutePath());
    EXPECT_EQ(recorders.areas[0].pixels, frame.phoneScreenAreaInPixels());
    EXPECT_EQ(recorders.areas[0].points.size(),
              toQtRectF(frame.phoneScreenAreaOnScreen(), globalSpaceHeight()).size());

    // Scene Snap on beside the recording.
    QAction* sceneSnap = menuItem(MenuRow::sceneSnap);
    ASSERT_TRUE(sceneSnap);
    EXPECT_EQ(sceneSnap->text(), QStringLiteral("Scene Snap"));
    sceneSnap->trigger();
    EXPECT_TRUE(snap->isActive());
    EXPECT_TRUE(sceneSnap->isChecked());

    record->trigger();
    EXPECT_EQ(recording->recorder(), nullptr);
    EXPECT_EQ(record->text(), QStringLiteral("Record Framed Video…"));
    EXPECT_FALSE(recording->isRecording());
    // The fake writes no movie, so an empty file is put at its path before the completion reports
    // it.
    QFile(recorders.moviePaths[0]).open(QIODevice::WriteOnly);
    recorders.recorders[0]->complete(recorders.moviePaths[0], std::nullopt);
    // Completions arrive through queued calls, so the event loop must run before their results are
    // checked.
    settle();
    EXPECT_EQ(recording->lastVideoPath(), recorders.moviePaths[0]);
    EXPECT_EQ(desktop.revealed, std::vector<QString>{recorders.moviePaths[0]});

    sceneSnap->trigger();
    EXPECT_FALSE(snap->isActive());
    EXPECT_FALSE(sceneSnap->isChecked());
    // Checked only with both features off, since Scene Snap was still on when the recording
    // stopped.
    EXPECT_FALSE(frame.plainScreenArea);
}

TEST_F(MotionCommands, RecordingAndSceneSnapNeedScreenAccessLikeCapture) {
    screenAccess->granted = false;
    build();

    menuItem(MenuRow::recordFramedVideo)->trigger();
    EXPECT_EQ(recording->recorder(), nullptr);
    EXPECT_TRUE(recorders.recorders.empty()) << "no recorder is made";
    EXPECT_FALSE(recording->isRecording());
    EXPECT_EQ(label(), QStringLiteral("Screen capture needs an X11 session"));
    EXPECT_EQ(screenAccess->requests, 1);

    QAction* sceneSnap = menuItem(MenuRow::sceneSnap);
    // Replaces the first refusal's message, so the same text below must come from Scene Snap's own
    // refusal.
    frame.flash(QString());
    sceneSnap->trigger();
    EXPECT_FALSE(snap->isActive());
    // Qt ticks a checkable item before it emits `triggered`, so after a refusal the feature has to
    // untick it.
    EXPECT_FALSE(sceneSnap->isChecked());
    EXPECT_FALSE(frame.plainScreenArea);
    EXPECT_EQ(label(), QStringLiteral("Screen capture needs an X11 session"));
    EXPECT_EQ(screenAccess->requests, 2);
}

// An export killed midway leaves its hidden part file beside the movie, in the last save
// folder; the next start-up deletes it once it is stale, and nothing else.
TEST_F(MotionCommands, StartUpSweepsStaleGifPartsFromTheLastSaveFolder) {
    const QString folder = dir.filePath(QStringLiteral("Movies"));
    ASSERT_TRUE(QDir().mkpath(folder));
    setLastSaveDirectory(settings, folder);
    auto part = [&](const QString& gif, int ageSeconds) {
        QTemporaryFile file(gifPartTemplate(QDir(folder).filePath(gif)));
        // The part file must outlive this QTemporaryFile, as it would after a killed export.
        file.setAutoRemove(false);
        EXPECT_TRUE(file.open());
        file.write("GIF89a");
        // Bytes still buffered would be written on closing and renew the modification time set
        // next.
        file.flush();
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return QFileInfo(file.fileName()).fileName();
    };
    const QString stale = part(QStringLiteral("Framed Video 2025-05-06 at 2.07.08 PM 1BCDEF01.gif"), 3600);
    const QString fresh = part(QStringLiteral("Framed Video 2025-05-06 at 2.09.00 PM 2BCDEF01.gif"), 0);
    // Besides the fresh part, these are near misses: no six-character piece before .part, no
    // leading dot, a png, and a finished GIF.
    QStringList kept = {fresh, QStringLiteral(".notes.gif.part"), QStringLiteral("Clip.gif.Ab12Cd.part"),
                        QStringLiteral(".Clip.png.Ab12Cd.part"), QStringLiteral("Clip.gif")};
    // Skips `fresh`, which exists already and would be emptied and aged an hour here.
    for (const QString& name : kept.mid(1)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath(stale)));

    build();
    recording->sweepStaleGifParts();
    // Part names start with a dot, so without QDir::Hidden a leftover one would go unnoticed.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    kept.sort();
    EXPECT_EQ(left.join(" | ").toStdString(), kept.join(" | ").toStdString());
}

} // namespace
