#include "capture/ImportScreenshots.h"

#include "style/CaptureError.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace {

// Only the last extension is dropped, and an input that is already framed gets a second "-framed"
// rather than its own name back.
TEST(FramedOutputName, StemWithoutLastExtensionThenFramedPng) {
    const std::pair<const char*, const char*> rows[] = {
        {"/in/Screen Shot 1.jpeg", "Screen Shot 1-framed.png"},
        {"/in/Shot.HEIC", "Shot-framed.png"},
        {"/in/a.b.png", "a.b-framed.png"},
        {"/in/noextension", "noextension-framed.png"},
        {"/in/x-framed.png", "x-framed-framed.png"},
    };
    for (const auto& [input, output] : rows)
        EXPECT_EQ(framedOutputName(input), output) << input;
}

// The set carries the names given out so far. Nothing has been written for a.png when a.jpg asks,
// so only the set keeps the two apart. For b.heic it is the file on disk that blocks the first
// name.
TEST(ClaimFramedOutputPath, NamesOfTheSameRunAndExistingFilesAreNeverReused) {
    QTemporaryDir dir;
    QSet<QString> claimed;
    EXPECT_EQ(claimFramedOutputPath(dir.path(), "/in/a.png", claimed), dir.filePath("a-framed.png"));
    EXPECT_EQ(claimFramedOutputPath(dir.path(), "/in/a.jpg", claimed), dir.filePath("a-framed 2.png"));
    // Opening for writing creates an empty file, and its existence alone is enough to block the
    // name.
    QFile(dir.filePath("b-framed.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(claimFramedOutputPath(dir.path(), "/in/b.heic", claimed), dir.filePath("b-framed 2.png"));
}

TEST(ImportTexts, ProgressSuccessTitlesAndSummary) {
    EXPECT_EQ(importProgressMessage(1), QString::fromUtf8("Importing 1 screenshot\u2026"));
    EXPECT_EQ(importProgressMessage(3), QString::fromUtf8("Importing 3 screenshots\u2026"));

    FramingTally tally;
    tally.importedCount = 5;
    tally.modelTitles = QStringList{"iPhone 16", "iPhone Air"};
    EXPECT_EQ(importSuccessMessage(tally),
              QString::fromUtf8("Detected iPhone 16, iPhone Air — imported 5 ✓"));
    EXPECT_EQ(importAlertTitle(tally), "Import complete");

    struct Row {
        int imported;
        int failed;
        QStringList titles;
        const char* text;
    };
    const Row rows[] = {
        {4,
         1,
         {"iPhone 16"},
         "4 screenshots framed into \"Caselume\".\nDetected: iPhone 16.\n1 could not be read or framed."},
        {1,
         0,
         {"iPhone 16", "iPhone Air"},
         "1 screenshot framed into \"Caselume\".\nDetected: iPhone 16, iPhone Air."},
        {0, 2, {}, "2 screenshots could not be read or framed."},
        {0, 1, {}, "1 screenshot could not be read or framed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        FramingTally t;
        t.importedCount = row.imported;
        t.failedCount = row.failed;
        t.modelTitles = row.titles;
        // The folder path ends in a slash, yet the text must still name "Caselume" and not an
        // empty last part.
        EXPECT_EQ(framingSummaryText(t, "/home/u/Pictures/Caselume/"), QString::fromUtf8(row.text));
        // The title depends on whether anything was framed: 4 framed and 1 failed is still "Import
        // complete".
        EXPECT_EQ(importAlertTitle(t), row.imported ? "Import complete" : "Import finished with problems");
    }
}

// A padTo above zero is the final size of the file in bytes, not the number of bytes added.
void writeImage(const QString& path, int width, int height, const char* format, qint64 padTo = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    ASSERT_TRUE(image.save(path, format));
    if (padTo > 0) {
        // Bytes after the image's end are ignored by decoders: a large file of a small image.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(padTo - file.size(), '\0'));
    }
}

// Stands in for the renderer: records the model each file is framed with and writes a
// small PNG; fails like the renderer for any input named "bad-render".
struct RecordingRender {
    // Guards the map, since renders run on several pool threads at once. The tests read the map
    // without it, but only after the run has returned.
    QMutex mutex;
    std::map<QString, ModelPreset> models;

    // The returned function holds a pointer to this object, so the recorder must outlive every run
    // that uses it.
    MockupRender render() {
        return [this](const QString& from, const QString& at, const StyleConfig& style) {
            // Throws before the model is noted, so a failed render leaves no entry in the map.
            if (from.contains("bad-render")) throw CaptureError::cannotCreateImage();
            {
                QMutexLocker lock(&mutex);
                models[QFileInfo(from).fileName()] = style.model;
            }
            QImage(4, 4, QImage::Format_ARGB32).save(at, "png");
        };
    }
};

class FrameScreenshotsTest : public ::testing::Test {
  protected:
    // Lays out three inputs that can be framed and one file or entry for each way to fail: garbage
    // bytes, too many bytes, a pipe, a folder and a render that throws.
    void SetUp() override {
        in = inDir.path();
        out = outDir.path() + "/Pictures/Caselume"; // not there yet: the run makes it
        writeImage(in + "/a.png", 1179, 2556, "png");
        writeImage(in + "/a.jpg", 1206, 2622, "jpg");
        QFile notes(in + "/notes.png");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not an image");
        notes.close();
        // A valid image padded to 2 MiB, over the 1 MiB limit set below, so only its size can make
        // it fail.
        writeImage(in + "/big.png", 300, 300, "png", 2 * 1024 * 1024);
        // Opening a pipe for reading blocks until something writes to it. A run that opened it
        // like an ordinary file would hang here.
        ASSERT_EQ(::mkfifo(qPrintable(in + "/pipe.png"), 0600), 0);
        ASSERT_TRUE(QDir(in).mkdir("old.png"));
        // Square, so it matches no model and takes the snapshot's iPhone Air.
        writeImage(in + "/odd.png", 300, 300, "png");
        writeImage(in + "/bad-render.png", 300, 300, "png");
        snapshot.model = ModelPreset::iphoneAir;
        snapshot.backdrop = Backdrop::sunset;
        options.maxInputBytes = 1024 * 1024;
        options.render = recorder.render();
    }

    // The order matters, because names, titles and the last output follow it. The final entry is
    // never created.
    QStringList inputs() const {
        QStringList paths;
        for (const char* name : {"a.png", "a.jpg", "notes.png", "big.png", "pipe.png", "old.png", "odd.png",
                                 "bad-render.png", "missing.png"})
            paths.append(in + '/' + name);
        return paths;
    }

    QTemporaryDir inDir, outDir;
    QString in, out;
    StyleConfig snapshot;
    RecordingRender recorder;
    FramingOptions options;
};

// Four threads may finish in any order, but the result must read as if the files were done one by
// one: a.png gets the plain name, a.jpg gets 2, and the titles follow the same order. The three
// framed and six failed make up the nine inputs.
TEST_F(FrameScreenshotsTest, TallyIsWhatAOneByOneRunInInputOrderGives) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const FramingTally tally = frameScreenshots(inputs(), out, snapshot, pool, options);

    EXPECT_EQ(tally.importedCount, 3);
    EXPECT_EQ(tally.failedCount, 6);
    EXPECT_EQ(tally.outputs,
              QStringList({out + "/a-framed.png", out + "/a-framed 2.png", out + "/odd-framed.png"}));
    EXPECT_EQ(tally.modelTitles, QStringList({"iPhone 15", "iPhone 17", "iPhone Air"}));
    // Two failing inputs come after odd.png, so the last output is that of the last success.
    EXPECT_EQ(tally.lastOutput, out + "/odd-framed.png");
    EXPECT_EQ(tally.lastSource, in + "/odd.png");
    for (const QString& output : tally.outputs)
        EXPECT_TRUE(QFileInfo(output).isFile()) << output.toStdString();

    // Each file had its own model; everything else was the snapshot's.
    const std::map<QString, ModelPreset> expected{{"a.png", ModelPreset::iphone15},
                                                  {"a.jpg", ModelPreset::iphone17},
                                                  {"odd.png", ModelPreset::iphoneAir}};
    // The map holds just the three framed files, so the unreadable inputs never reached the
    // renderer.
    EXPECT_EQ(recorder.models, expected);
}

TEST_F(FrameScreenshotsTest, NothingFramedLeavesNoLastOutput) {
    QThreadPool pool;
    const FramingTally tally =
        frameScreenshots({in + "/notes.png", in + "/pipe.png"}, out, snapshot, pool, options);
    EXPECT_EQ(tally.importedCount, 0);
    EXPECT_EQ(tally.failedCount, 2);
    EXPECT_TRUE(tally.outputs.isEmpty());
    EXPECT_FALSE(tally.lastOutput);
    EXPECT_FALSE(tally.lastSource);
}

// The run is itself a job on the pool it is given. It has to do the work on its own thread,
// because waiting for a helper to start would never end.
TEST_F(FrameScreenshotsTest, RunOnItsOwnBusyPoolDoesNotWaitForItself) {
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QSemaphore releaseBlocker, jobDone;
    FramingTally tally;
    // One thread is held elsewhere and the run holds the other: its helper never starts.
    pool.start([&] { releaseBlocker.acquire(); });
    pool.start([&] {
        tally = frameScreenshots(inputs(), out, snapshot, pool, options);
        jobDone.release();
    });
    const bool finished = jobDone.tryAcquire(1, 30000);
    // The blocker is released before the result is asserted. Otherwise a failed run would leave
    // the pool waiting for a thread that never ends.
    releaseBlocker.release();
    pool.waitForDone();
    ASSERT_TRUE(finished);
    EXPECT_EQ(tally.importedCount, 3);
    EXPECT_EQ(tally.failedCount, 6);
}

TEST_F(FrameScreenshotsTest, TwoRunsAtOnceNeverShareAnOutputName) {
    QThreadPool pool;
    QSemaphore firstRendering, secondDone;
    FramingOptions held = options;
    // The first run's render waits until the second run has written its output.
    held.render = [&](const QString& from, const QString& at, const StyleConfig& style) {
        // Tells the test that the first run has claimed its name and written nothing yet, then
        // holds it there.
        firstRendering.release();
        secondDone.acquire();
        options.render(from, at, style);
    };
    FramingTally first;
    QThread* firstRun =
        QThread::create([&] { first = frameScreenshots({in + "/a.png"}, out, snapshot, pool, held); });
    firstRun->start();
    ASSERT_TRUE(firstRendering.tryAcquire(1, 30000));
    // With no file on disk, only the first run's claim can push this one to "a-framed 2.png".
    const FramingTally second = frameScreenshots({in + "/a.png"}, out, snapshot, pool, options);
    secondDone.release();
    firstRun->wait();
    delete firstRun;

    EXPECT_EQ(first.outputs, QStringList{out + "/a-framed.png"});
    EXPECT_EQ(second.outputs, QStringList{out + "/a-framed 2.png"});
    // Once both are done, their names are free again for what is not on disk.
    QFile::remove(out + "/a-framed.png");
    // The file is gone and the first run's claim ended with it, so the plain name is given out
    // again. A claim that outlived its run would give another number here.
    EXPECT_EQ(frameScreenshots({in + "/a.png"}, out, snapshot, pool, options).outputs,
              QStringList{out + "/a-framed.png"});
}

TEST_F(FrameScreenshotsTest, WithTheRendererEveryFramedFileIsAMockupPng) {
    QThreadPool pool;
    // An empty function makes the run use the real renderer.
    options.render = nullptr;
    const FramingTally tally = frameScreenshots(
        {in + "/a.jpg", in + "/notes.png", in + "/pipe.png", in + "/odd.png"}, out, snapshot, pool, options);
    EXPECT_EQ(tally.importedCount, 2);
    EXPECT_EQ(tally.failedCount, 2);
    ASSERT_EQ(tally.outputs, QStringList({out + "/a-framed.png", out + "/odd-framed.png"}));
    for (const QString& output : tally.outputs) {
        const QImage mockup(output, "png");
        ASSERT_FALSE(mockup.isNull()) << output.toStdString();
        EXPECT_GT(mockup.width(), 300);
    }
    // Taller than the 2622 pixels of a.jpg, so the frame was added around the full-size
    // screenshot.
    EXPECT_GT(QImage(out + "/a-framed.png").height(), 2622);
    EXPECT_EQ(tally.modelTitles, QStringList({"iPhone 17", "iPhone Air"}));
}

} // namespace
