// "Frame New Screenshots" on the watch feature and its menu row: real inotify on a
// screenshot folder of the test's own, on the offscreen platform.
#include "capture/CaptureFixture.h"

#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

namespace {

class WatchScreenshots : public CaptureFixture {
  protected:
    // The watch as the application launches it: its menu row, the watch started when
    // the setting is on, then the frame window with its bar.
    ScreenshotWatchControl& launch() {
        ScreenshotWatchControl& watch = screenshotWatch();
        watch.registerCommands(commands);
        menuItem(MenuRow::frameNewScreenshots);
        if (watch.watchScreenshots()) watch.startScreenshotWatch();
        frame.makeWindow();
        return watch;
    }

    // A screenshot as a desktop tool writes it: the whole file at once.
    QString takeScreenshot(const QString& name, const QByteArray& bytes = {}) {
        const QString path = QDir(screenshotsFolder).filePath(name);
        if (bytes.isEmpty()) {
            QImage image(300, 600, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            EXPECT_TRUE(image.save(path, "PNG"));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        return path;
    }

    QStringList pendingFiles() const {
        return QDir(runtimeDir + QStringLiteral("/caselume"))
            .entryList({QStringLiteral("mockup-pending-*")}, QDir::Files);
    }
};

TEST_F(WatchScreenshots, TheToggleStoresTheSettingSetsTheCheckMarkAndSaysWhatHappens) {
    ScreenshotWatchControl& watch = launch();
    QAction* item = watch.watchScreenshotsMenuItem();
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(watch.isWatching());

    item->trigger();
    EXPECT_EQ(settings.boolean(QStringLiteral("watchScreenshots")), true);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(label(), QStringLiteral("On: new screenshots open here"));
    EXPECT_TRUE(watch.isWatching());

    item->trigger();
    EXPECT_EQ(settings.boolean(QStringLiteral("watchScreenshots")), false);
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(label(), QStringLiteral("Off: screenshots left alone"));
    EXPECT_FALSE(watch.isWatching());
}

TEST_F(WatchScreenshots, WithNoScreenshotFolderYetTheWatchIsOnAndTakesUpTheFolderWhenMade) {
    QDir(screenshotsFolder).removeRecursively();
    ScreenshotWatchControl& watch = launch();
    QAction* item = watch.watchScreenshotsMenuItem();
    item->trigger();
    EXPECT_EQ(settings.boolean(QStringLiteral("watchScreenshots")), true);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(label(), QStringLiteral("On: new screenshots open here"));
    EXPECT_TRUE(watch.isWatching());

    ASSERT_TRUE(QDir().mkpath(screenshotsFolder));
    QTest::qWait(100); // the folder's creation is handled on the event loop
    takeScreenshot(QStringLiteral("Later.png"));
    QTRY_VERIFY_WITH_TIMEOUT(preview().previewWindow() != nullptr, 5000);
    EXPECT_EQ(preview().pendingFileName(), QStringLiteral("Later framed.png"));
}

TEST_F(WatchScreenshots, AWatchThatCannotStartSaysSoInsteadOfOn) {
    // Where a folder should be there is a file: nothing can be watched.
    QDir(screenshotsFolder).removeRecursively();
    QFile blocker(screenshotsFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScreenshotWatchControl& watch = launch();
    watch.watchScreenshotsMenuItem()->trigger();
    EXPECT_TRUE(label().startsWith(QStringLiteral("Cannot watch "))) << label().toStdString();
    EXPECT_FALSE(watch.isWatching());
    // The setting and the check mark follow the user's choice all the same.
    EXPECT_EQ(settings.boolean(QStringLiteral("watchScreenshots")), true);
    EXPECT_TRUE(watch.watchScreenshotsMenuItem()->isChecked());
}

TEST_F(WatchScreenshots, AtLaunchAWatchThatCannotStartSaysSoOnceTheBarIsThere) {
    QDir(screenshotsFolder).removeRecursively();
    QFile blocker(screenshotsFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    ScreenshotWatchControl& watch = screenshotWatch();
    watch.registerCommands(commands);
    menuItem(MenuRow::frameNewScreenshots);
    watch.startScreenshotWatch();
    EXPECT_TRUE(frame.flashes.isEmpty()) << "no bar yet";
    frame.makeWindow();
    QTRY_VERIFY(label().startsWith(QStringLiteral("Cannot watch ")));
    EXPECT_FALSE(watch.isWatching());
    EXPECT_TRUE(watch.watchScreenshotsMenuItem()->isChecked());
}

TEST_F(WatchScreenshots, ANewScreenshotOpensFramedInARestylablePreviewSavedUnderItsName) {
    const QString old = takeScreenshot(QStringLiteral("Old.png"));
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    settings.setBoolean(QStringLiteral("askWhereToSave"), false);
    ScreenshotWatchControl& watch = launch();
    ASSERT_TRUE(watch.isWatching());

    const QString shot = takeScreenshot(QStringLiteral("Shot.PNG"));
    QTRY_VERIFY_WITH_TIMEOUT(preview().previewWindow() != nullptr, 5000);
    EXPECT_EQ(preview().pendingFileName(), QStringLiteral("Shot framed.png"));
    ASSERT_TRUE(preview().pendingMockupURL());
    EXPECT_TRUE(QFileInfo::exists(*preview().pendingMockupURL()));
    // Restyled from a private copy, never from the user's own file.
    ASSERT_TRUE(lastCapture.lastSourceURL);
    EXPECT_NE(*lastCapture.lastSourceURL, shot);
    EXPECT_EQ(preview().previewSourceURL(), lastCapture.lastSourceURL);
    EXPECT_FALSE(watch.hasSeen(QFileInfo(old).canonicalFilePath()));

    preview().savePreview();
    EXPECT_TRUE(QFileInfo::exists(QDir(saveFolder).filePath(QStringLiteral("Shot framed.png"))));
    EXPECT_TRUE(QFileInfo::exists(shot));
}

TEST_F(WatchScreenshots, WhileAPreviewIsOpenANewScreenshotIsSkippedForGood) {
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    ScreenshotWatchControl& watch = launch();
    takeScreenshot(QStringLiteral("First.png"));
    QTRY_VERIFY_WITH_TIMEOUT(preview().previewWindow() != nullptr, 5000);
    QWidget* first = preview().previewWindow();

    takeScreenshot(QStringLiteral("Second.png"));
    QTRY_COMPARE_WITH_TIMEOUT(label(),
                              QStringLiteral("New screenshot skipped — finish the open preview first"), 5000);
    EXPECT_EQ(preview().previewWindow(), first);
    EXPECT_EQ(preview().pendingFileName(), QStringLiteral("First framed.png"));

    // Turning the watch off and on again does not offer it again.
    preview().discardPreview();
    watch.watchScreenshotsMenuItem()->trigger();
    watch.watchScreenshotsMenuItem()->trigger();
    watch.screenshotQueryUpdated(
        {{QDir(screenshotsFolder).filePath(QStringLiteral("Second.png")), QDateTime::currentDateTime()}});
    QTest::qWait(100);
    EXPECT_EQ(preview().previewWindow(), nullptr);
}

TEST_F(WatchScreenshots, AScreenshotThatCannotBeFramedSaysSoAndLeavesNoPendingFile) {
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    ScreenshotWatchControl& watch = launch();
    takeScreenshot(QStringLiteral("Broken.png"), QByteArray("not an image at all"));
    QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("Couldn't open that screenshot"), 5000);
    EXPECT_EQ(preview().previewWindow(), nullptr);
    EXPECT_EQ(preview().pendingMockupURL(), std::nullopt);
    EXPECT_TRUE(pendingFiles().isEmpty()) << pendingFiles().join(' ').toStdString();

    // A FIFO in a screenshot's place is never read.
    const QString fifo = QDir(screenshotsFolder).filePath(QStringLiteral("Pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    frame.flash(QString());
    watch.openScreenshotForRestyle(fifo);
    EXPECT_EQ(label(), QStringLiteral("Couldn't open that screenshot"));
    EXPECT_EQ(preview().previewWindow(), nullptr);
}

TEST_F(WatchScreenshots, CaselumesOwnSavedOutputIsNotTakenForAScreenshot) {
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    launch();
    // A mockup saved into the screenshot folder is in the history when its write shows.
    const QString saved =
        QDir(screenshotsFolder).filePath(QStringLiteral("iPhone Mockup 2026-01-01 at 1.00.00 PM.png"));
    captureRecords.recordHistory(saved);
    takeScreenshot(QFileInfo(saved).fileName());
    takeScreenshot(QStringLiteral("Movie.mp4"), QByteArray("a screen recording"));
    QTest::qWait(500);
    EXPECT_EQ(preview().previewWindow(), nullptr);

    // The watch still runs: a real screenshot after them opens.
    takeScreenshot(QStringLiteral("Real.png"));
    QTRY_VERIFY_WITH_TIMEOUT(preview().previewWindow() != nullptr, 5000);
    EXPECT_EQ(preview().pendingFileName(), QStringLiteral("Real framed.png"));
}

} // namespace
