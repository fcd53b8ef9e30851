// Real inotify on temporary folders; no display needed.
#include "platform/ScreenshotWatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the event loop until done() holds or the time is up; returns done().
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    // The condition is tested before the first turn of the loop, so one that already holds returns
    // at once.
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns early when nothing is pending, and the short sleep keeps the
        // loop from spinning.
        QThread::msleep(5);
    }
    // Asked once more, so a condition met in the very last turn still counts after the time is up.
    return done();
}

// The condition never holds, so this takes the full time. It serves to give the watcher its turn,
// or to show that nothing arrives.
void runEventLoop(int milliseconds) {
    waitFor([] { return false; }, milliseconds);
}

class ScreenshotWatcherTest : public ::testing::Test {
  protected:
    // Connects the reports but does not start the watcher: each test does that itself, as some
    // change the folders first.
    void SetUp() override {
        ASSERT_TRUE(pictures.isValid());
        ASSERT_TRUE(QDir(pictures.path()).mkdir("Screenshots"));
        QObject::connect(&watcher, &ScreenshotWatcher::screenshotsAdded,
                         [this](const QList<AddedScreenshot>& added) { reports.append(added); });
    }

    // The flag asks for a screenshot's name: false takes each still image in the folder, true only
    // those named like a screenshot. Screenshots lies inside the pictures folder, so both are
    // watched at once.
    QList<ScreenshotWatcher::Folder> folders() const {
        return {{screenshots(), false}, {pictures.path(), true}};
    }
    QString screenshots() const { return pictures.path() + "/Screenshots"; }

    // The default is 100 bytes because an empty file is not reported. The file is closed when the
    // function returns.
    static void write(const QString& path, const QByteArray& data = QByteArray(100, 'x')) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Every reported path so far, in order.
    QStringList reported() const {
        // Flattens the reports, so tests need not care how the watcher grouped the files.
        QStringList paths;
        for (const QList<AddedScreenshot>& report : reports)
            for (const AddedScreenshot& item : report)
                paths.append(item.path);
        return paths;
    }

    // Writes a screenshot that must be reported and waits for it: whatever was done
    // before it has been seen by then, since inotify keeps the order of events.
    void writeSentinelAndWait(const QString& name = "sentinel.png") {
        const QString path = screenshots() + '/' + name;
        write(path);
        ASSERT_TRUE(waitFor([&] { return reported().contains(path); }));
    }

    QTemporaryDir pictures;
    ScreenshotWatcher watcher;
    QList<QList<AddedScreenshot>> reports;
};

TEST_F(ScreenshotWatcherTest, SlowlyWrittenFileIsReportedOnceWhenComplete) {
    // start() returns something that tests true when it cannot watch, so false here means success.
    ASSERT_FALSE(watcher.start(folders()));
    const QString path = screenshots() + "/Screenshot slow.png";
    {
        // The enclosing block ends the file's life and so closes it; no report may come before
        // that.
        QFile file(path);
        // Without a buffer each chunk reaches the file as a write of its own, with 80 ms of event
        // loop after it for a hasty report to show.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (int chunk = 0; chunk < 4; ++chunk) {
            file.write(QByteArray(64 * 1024, char('a' + chunk)));
            runEventLoop(80);
            EXPECT_TRUE(reported().isEmpty()) << "reported while still being written";
        }
    }
    ASSERT_TRUE(waitFor([&] { return !reported().isEmpty(); }));
    // A second report of the slow file would be in the list by the time this one arrives.
    writeSentinelAndWait();
    EXPECT_EQ(reported(), QStringList({path, screenshots() + "/sentinel.png"}));
    EXPECT_EQ(QFileInfo(path).size(), 4 * 64 * 1024);
    EXPECT_TRUE(reports.at(0).at(0).created.isValid());
}

TEST_F(ScreenshotWatcherTest, FileRenamedIntoTheFolderIsReported) {
    ASSERT_FALSE(watcher.start(folders()));
    // Made beside the pictures folder: outside the watched folders, yet normally on the same file
    // system, so the rename is a true move and not a copy that would be written in place.
    QTemporaryDir elsewhere(pictures.path() + "/../elsewhere-XXXXXX");
    write(elsewhere.filePath("tmp-write"));
    const QString path = screenshots() + "/Screen Shot renamed.jpg";
    ASSERT_TRUE(QFile::rename(elsewhere.filePath("tmp-write"), path));
    ASSERT_TRUE(waitFor([&] { return reported() == QStringList{path}; }));
}

TEST_F(ScreenshotWatcherTest, IgnoresWhatIsNotANewScreenshot) {
    ASSERT_FALSE(watcher.start(folders()));
    const QString registered = screenshots() + "/iPhone Mockup 2026-12-17 at 4.05.01 AM.png";
    // Has to come before the write, since the name alone would pass for a new screenshot.
    watcher.registerOwnWrite(registered);
    write(registered);
    // The three framed names are the program's own outputs by their pattern, without being
    // registered. The files after them fail by type or by being empty.
    write(screenshots() + "/Shot-framed.png");
    write(screenshots() + "/Shot framed.png");
    write(screenshots() + "/Shot-framed 2.png");
    write(screenshots() + "/Screen Recording.mov");
    write(screenshots() + "/notes.txt");
    write(screenshots() + "/empty.png", QByteArray());
    // An ordinary picture here lacks a screenshot's name; the next file has one, but it also ends
    // like an own output.
    write(pictures.filePath("holiday.png"));
    write(pictures.filePath("Screenshot-framed.png"));
    // The link has an image name and leads to a real image, and still must not count as a new
    // file.
    ASSERT_EQ(
        ::symlink(qPrintable(pictures.filePath("holiday.png")), qPrintable(screenshots() + "/link.png")), 0);

    // A FIFO opened for writing closes with IN_CLOSE_WRITE; the watcher must neither
    // report it nor open it (which would block the event loop for good).
    const QString fifo = screenshots() + "/pipe.png";
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    // Opened for reading and writing, so the call does not need another process at the other end
    // of the pipe.
    const int fd = ::open(qPrintable(fifo), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);

    // Arrives after everything above has been looked at, so the list then holds this file alone
    // only if all the others were passed over.
    writeSentinelAndWait();
    EXPECT_EQ(reported(), QStringList{screenshots() + "/sentinel.png"});
}

TEST_F(ScreenshotWatcherTest, PicturesCountsScreenshotNamesOnlyAndScreenshotsEveryImage) {
    ASSERT_FALSE(watcher.start(folders()));
    // The word may stand anywhere in the name and in any case. IMG_0001.heic is an image without
    // it and is left out here, while the dated file in Screenshots needs no such word.
    write(pictures.filePath("Screenshot from 2026-12-17 04-05-01.png"));
    write(pictures.filePath("my SCREENSHOT.JPEG"));
    write(pictures.filePath("IMG_0001.heic"));
    write(screenshots() + "/2026-12-17_04-05.HEIC");
    writeSentinelAndWait();
    // The order is that of the writes, across both folders.
    EXPECT_EQ(reported(),
              QStringList({pictures.filePath("Screenshot from 2026-12-17 04-05-01.png"),
                           pictures.filePath("my SCREENSHOT.JPEG"), screenshots() + "/2026-12-17_04-05.HEIC",
                           screenshots() + "/sentinel.png"}));
}

TEST_F(ScreenshotWatcherTest, APathIsReportedOnlyOnce) {
    ASSERT_FALSE(watcher.start(folders()));
    const QString path = screenshots() + "/Screenshot.png";
    write(path);
    write(path);
    // The watcher remembers reported paths through a stop and a new start, so the third write
    // stays silent as well.
    watcher.stop();
    ASSERT_FALSE(watcher.start(folders()));
    write(path);
    writeSentinelAndWait();
    EXPECT_EQ(reported(), QStringList({path, screenshots() + "/sentinel.png"}));
}

TEST_F(ScreenshotWatcherTest, ScreenshotsFolderMadeLaterIsWatched) {
    ASSERT_TRUE(QDir(screenshots()).removeRecursively());
    // A missing Screenshots folder is no error.
    ASSERT_FALSE(watcher.start(folders()));
    ASSERT_TRUE(QDir(pictures.path()).mkdir("Screenshots"));
    runEventLoop(50); // the folder's creation is handled on the event loop
    writeSentinelAndWait("first in new folder.png");
}

TEST_F(ScreenshotWatcherTest, PicturesAndScreenshotsMadeAfterTheStartAreWatched) {
    // Neither folder exists yet: the watch starts all the same and takes up each folder
    // as it is made, however deep.
    const QString home = pictures.filePath("home");
    // Only the home folder exists at the start, two levels above the deeper of the watched
    // folders.
    ASSERT_TRUE(QDir().mkpath(home));
    const QString later = home + "/Pictures";
    ASSERT_FALSE(watcher.start({{later + "/Screenshots", false}, {later, true}}));
    EXPECT_TRUE(watcher.isWatching());

    ASSERT_TRUE(QDir().mkdir(later));
    // Lets the watcher take up the new folder before a file is written into it.
    runEventLoop(50);
    write(later + "/Screenshot 1.png");
    ASSERT_TRUE(waitFor([&] { return reported().contains(later + "/Screenshot 1.png"); }));

    ASSERT_TRUE(QDir().mkdir(later + "/Screenshots"));
    runEventLoop(50);
    write(later + "/Screenshots/any.png");
    ASSERT_TRUE(waitFor([&] { return reported().contains(later + "/Screenshots/any.png"); }));

    // A file elsewhere under the home folder was never a screenshot of a watched folder.
    write(home + "/Screenshot elsewhere.png");
    // Written after the file elsewhere, so once this one is reported the other has had its turn
    // too.
    write(later + "/Screenshots/sentinel.png");
    ASSERT_TRUE(waitFor([&] { return reported().contains(later + "/Screenshots/sentinel.png"); }));
    EXPECT_FALSE(reported().contains(home + "/Screenshot elsewhere.png"));
}

TEST_F(ScreenshotWatcherTest, AWatchThatCannotStartSaysSo) {
    write(pictures.filePath("not-a-folder"));
    // A plain file stands where the folder should be, so the start must report a failure.
    EXPECT_TRUE(watcher.start({{pictures.filePath("not-a-folder"), false}}));

    // A failed start does not spoil the watcher: the same object can be started again.
    ASSERT_FALSE(watcher.start(folders()));
    EXPECT_TRUE(watcher.isWatching());
    watcher.stop();
    write(screenshots() + "/after stop.png");
    // A stopped watcher would not report a sentinel, so a fixed wait takes its place.
    runEventLoop(100);
    EXPECT_TRUE(reported().isEmpty());
}

TEST(ScreenshotNames, OwnOutputsAndStillImages) {
    struct Row {
        const char* name;
        bool own;
        bool still;
    };
    // An own output has some name, a space or hyphen, then framed, perhaps a number, and .png, in
    // any case of letters. So framed.png alone and Shot-framed.jpg are not own. A still image
    // needs a real extension, which the bare name png lacks.
    const Row rows[] = {
        {"Shot-framed.png", true, true},
        {"Shot framed.png", true, true},
        {"Shot framed 12.png", true, true},
        {"a-FRAMED.PNG", true, true},
        {"framed.png", false, true},
        {"Shot-framed.jpg", false, true},
        {"Screenshot.jpeg", false, true},
        {"Screenshot.HEIC", false, true},
        {"Screen Recording.mov", false, false},
        {"png", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenshotWatcher::isOwnOutputName(row.name), row.own);
        EXPECT_EQ(ScreenshotWatcher::isStillImageName(row.name), row.still);
    }
}

} // namespace
