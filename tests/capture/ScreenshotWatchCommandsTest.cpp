// "Frame New Screenshots" through the controller: real inotify on a screenshot folder
// of the test's own, on the offscreen platform.
#include "fakes/CaptureCommandsFixture.h"

#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

namespace {

class WatchScreenshots : public CaptureCommandsFixture {
  protected:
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
    AppDelegate& app = start();
    QAction* item = app.screenshotWatch().watchScreenshotsMenuItem;
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(app.screenshotWatch().screenshotQuery, nullptr);

    item->trigger();
    EXPECT_EQ(storedSettings().boolean(QStringLiteral("watchScreenshots")), true);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(label(), QStringLiteral("On: new screenshots open here"));
    EXPECT_NE(app.screenshotWatch().screenshotQuery, nullptr);

    item->trigger();
    EXPECT_EQ(storedSettings().boolean(QStringLiteral("watchScreenshots")), false);
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(label(), QStringLiteral("Off: screenshots left alone"));
    EXPECT_EQ(app.screenshotWatch().screenshotQuery, nullptr);
}

TEST_F(WatchScreenshots, WithNoScreenshotFolderYetTheWatchIsOnAndTakesUpTheFolderWhenMade) {
    QDir(screenshotsFolder).removeRecursively();
    AppDelegate& app = start();
    QAction* item = app.screenshotWatch().watchScreenshotsMenuItem;
    item->trigger();
    EXPECT_EQ(storedSettings().boolean(QStringLiteral("watchScreenshots")), true);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(label(), QStringLiteral("On: new screenshots open here"));
    EXPECT_NE(app.screenshotWatch().screenshotQuery, nullptr);

    ASSERT_TRUE(QDir().mkpath(screenshotsFolder));
    QTest::qWait(100); // the folder's creation is handled on the event loop
    takeScreenshot(QStringLiteral("Later.png"));
    QTRY_VERIFY_WITH_TIMEOUT(app.preview().previewWindow != nullptr, 5000);
    EXPECT_EQ(app.preview().pendingFileName, QStringLiteral("Later framed.png"));
}

TEST_F(WatchScreenshots, AWatchThatCannotStartSaysSoInsteadOfOn) {
    // Where a folder should be there is a file: nothing can be watched.
    QDir(screenshotsFolder).removeRecursively();
    QFile blocker(screenshotsFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppDelegate& app = start();
    app.screenshotWatch().watchScreenshotsMenuItem->trigger();
    EXPECT_TRUE(label().startsWith(QStringLiteral("Cannot watch "))) << label().toStdString();
    EXPECT_EQ(app.screenshotWatch().screenshotQuery, nullptr);
    // The setting and the check mark follow the user's choice all the same.
    EXPECT_EQ(storedSettings().boolean(QStringLiteral("watchScreenshots")), true);
    EXPECT_TRUE(app.screenshotWatch().watchScreenshotsMenuItem->isChecked());
}

TEST_F(WatchScreenshots, AtLaunchAWatchThatCannotStartSaysSoOnceTheBarIsThere) {
    QDir(screenshotsFolder).removeRecursively();
    QFile blocker(screenshotsFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    AppDelegate& app = start();
    QTRY_VERIFY(label().startsWith(QStringLiteral("Cannot watch ")));
    EXPECT_EQ(app.screenshotWatch().screenshotQuery, nullptr);
    EXPECT_TRUE(app.screenshotWatch().watchScreenshotsMenuItem->isChecked());
}

TEST_F(WatchScreenshots, ANewScreenshotOpensFramedInARestylablePreviewSavedUnderItsName) {
    const QString old = takeScreenshot(QStringLiteral("Old.png"));
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    settings.setBoolean(QStringLiteral("askWhereToSave"), false);
    AppDelegate& app = start();
    ASSERT_NE(app.screenshotWatch().screenshotQuery, nullptr);

    const QString shot = takeScreenshot(QStringLiteral("Shot.PNG"));
    QTRY_VERIFY_WITH_TIMEOUT(app.preview().previewWindow != nullptr, 5000);
    EXPECT_EQ(app.preview().pendingFileName, QStringLiteral("Shot framed.png"));
    ASSERT_TRUE(app.preview().pendingMockupURL);
    EXPECT_TRUE(QFileInfo::exists(*app.preview().pendingMockupURL));
    // Restyled from a private copy, never from the user's own file.
    ASSERT_TRUE(app.lastCapture().lastSourceURL);
    EXPECT_NE(*app.lastCapture().lastSourceURL, shot);
    EXPECT_EQ(app.preview().previewSourceURL, app.lastCapture().lastSourceURL);
    EXPECT_FALSE(app.screenshotWatch().seenScreenshotPaths.contains(QFileInfo(old).canonicalFilePath()));

    app.preview().savePreview();
    EXPECT_TRUE(QFileInfo::exists(QDir(saveFolder).filePath(QStringLiteral("Shot framed.png"))));
    EXPECT_TRUE(QFileInfo::exists(shot));
}

TEST_F(WatchScreenshots, WhileAPreviewIsOpenANewScreenshotIsSkippedForGood) {
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    AppDelegate& app = start();
    takeScreenshot(QStringLiteral("First.png"));
    QTRY_VERIFY_WITH_TIMEOUT(app.preview().previewWindow != nullptr, 5000);
    QWidget* first = app.preview().previewWindow;

    takeScreenshot(QStringLiteral("Second.png"));
    QTRY_COMPARE_WITH_TIMEOUT(label(),
                              QStringLiteral("New screenshot skipped — finish the open preview first"), 5000);
    EXPECT_EQ(app.preview().previewWindow, first);
    EXPECT_EQ(app.preview().pendingFileName, QStringLiteral("First framed.png"));

    // Turning the watch off and on again does not offer it again.
    app.preview().discardPreview();
    app.screenshotWatch().watchScreenshotsMenuItem->trigger();
    app.screenshotWatch().watchScreenshotsMenuItem->trigger();
    app.screenshotWatch().screenshotQueryUpdated(
        {{QDir(screenshotsFolder).filePath(QStringLiteral("Second.png")), QDateTime::currentDateTime()}});
    QTest::qWait(100);
    EXPECT_EQ(app.preview().previewWindow, nullptr);
}

TEST_F(WatchScreenshots, AScreenshotThatCannotBeFramedSaysSoAndLeavesNoPendingFile) {
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    AppDelegate& app = start();
    takeScreenshot(QStringLiteral("Broken.png"), QByteArray("not an image at all"));
    QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("Couldn't open that screenshot"), 5000);
    EXPECT_EQ(app.preview().previewWindow, nullptr);
    EXPECT_EQ(app.preview().pendingMockupURL, std::nullopt);
    EXPECT_TRUE(pendingFiles().isEmpty()) << pendingFiles().join(' ').toStdString();

    // A FIFO in a screenshot's place is never read.
    const QString fifo = QDir(screenshotsFolder).filePath(QStringLiteral("Pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    app.frame().flash(QString());
    app.screenshotWatch().openScreenshotForRestyle(fifo);
    EXPECT_EQ(label(), QStringLiteral("Couldn't open that screenshot"));
    EXPECT_EQ(app.preview().previewWindow, nullptr);
}

TEST_F(WatchScreenshots, CaselumesOwnSavedOutputIsNotTakenForAScreenshot) {
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    AppDelegate& app = start();
    // A mockup saved into the screenshot folder is in the history when its write shows.
    const QString saved =
        QDir(screenshotsFolder).filePath(QStringLiteral("iPhone Mockup 2026-01-01 at 1.00.00 PM.png"));
    app.captureRecords().recordHistory(saved);
    takeScreenshot(QFileInfo(saved).fileName());
    takeScreenshot(QStringLiteral("Movie.mp4"), QByteArray("a screen recording"));
    QTest::qWait(500);
    EXPECT_EQ(app.preview().previewWindow, nullptr);

    // The watch still runs: a real screenshot after them opens.
    takeScreenshot(QStringLiteral("Real.png"));
    QTRY_VERIFY_WITH_TIMEOUT(app.preview().previewWindow != nullptr, 5000);
    EXPECT_EQ(app.preview().pendingFileName, QStringLiteral("Real framed.png"));
}

} // namespace
