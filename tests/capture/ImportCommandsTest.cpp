// "Import Screenshots…" and "Batch Frame Folder…" through the controller, with panels
// and alerts that answer at once, on the offscreen platform.
#include "core/CaptureRecords.h"
#include "fakes/CaptureCommandsFixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <gmock/gmock.h>

namespace {

// Writes the input files for a run and reads back what the run left behind: history, text reads
// and the summary alert. Panels and alerts answer at once from queues, so a test fills those
// queues before it triggers the command.
class FramingCommands : public CaptureCommandsFixture {
  protected:
    // An image file of this pixel size; garbage bytes for an empty size.
    QString makeImage(const QString& folder, const QString& name, QSize size) {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        // A default QSize is -1 x -1 and counts as empty, so passing {} gives a file with an
        // image's name that fails only when it is decoded.
        if (size.isEmpty()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not an image");
            return path;
        }
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        // The suffix is lowered first, so "IMG_2.PNG" is written as a real PNG. Other suffixes get
        // JPEG data.
        EXPECT_TRUE(image.save(path, QFileInfo(name).suffix().toLower() == "png" ? "PNG" : "JPEG"));
        return path;
    }

    // Gives the paths in the order the history keeps them, which the tests expect to be newest
    // first.
    QStringList historyPaths() const {
        QStringList paths;
        for (const CaptureRecord& record : captureHistory(delegate->settings()))
            paths << record.path;
        return paths;
    }

    // The pixel sizes the recogniser read, each read as the text index reads.
    std::vector<QSize> readSizes() const {
        std::vector<QSize> sizes;
        for (const FakeTextRecognizer::Read& read : recognizer->reads()) {
            EXPECT_EQ(read.settings, TEXT_INDEX_READING);
            sizes.push_back(read.size);
        }
        return sizes;
    }

    // Waits for the run's summary alert.
    const Alert& summary() {
        // The macro leaves its function with a bare return when the wait fails, which a function
        // returning a reference cannot contain, so it sits in a void lambda. It waits for a count
        // of exactly 1: a test that runs twice has to clear the alerts in between.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), size_t(1), 30000); }();
        return alerts.front();
    }
};

// 630 x 1368 has the iPhone Air's proportions; 300 x 600 matches no model.
const QSize AIR_SIZED{630, 1368};
// A file of this size is framed with the model of the run's own style, so the summaries below name
// iPhone 16 for it.
const QSize NO_MODEL{300, 600};

TEST_F(FramingCommands, ImportFramesEachFileThenFlashesRecordsAndOffersTheFolder) {
    const QString inputs = dir.filePath(QStringLiteral("inputs"));
    const QString a = makeImage(inputs, QStringLiteral("a.png"), NO_MODEL);
    const QString b = makeImage(inputs, QStringLiteral("a.jpg"), AIR_SIZED);
    const QString broken = makeImage(inputs, QStringLiteral("broken.png"), {});
    // An earlier output of the same name is never replaced.
    const QString earlier = makeImage(saveFolder, QStringLiteral("a-framed.png"), {});
    // One entry is the answer to one panel, so these three files make a single run.
    panels.chosenFiles.push_back({a, b, broken});
    panels.alertAnswers.push_back(0); // "Show in Folder"

    AppDelegate& app = start();
    recognizer->setLines({QStringLiteral("Inbox"), QStringLiteral("3 unread")});
    menuItem(QStringLiteral("Import Screenshots…"))->trigger();
    EXPECT_EQ(label(), QStringLiteral("Importing 3 screenshots…"));
    // A style change while the run works is replaced by the style it started with.
    app.frame().styleControls().applyBackdrop(Backdrop::sunset);

    // The reference points into the list of alerts, so it is good only while that list is left
    // alone.
    const Alert& alert = summary();
    EXPECT_EQ(alert.title, QStringLiteral("Import complete"));
    EXPECT_EQ(alert.text,
              QStringLiteral("2 screenshots framed into \"Saved\".\nDetected: iPhone 16, iPhone Air.\n"
                             "1 could not be read or framed."));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Show in Folder"), QStringLiteral("OK")}));
    // This is the label at the moment the alert came up: the success message has to be there
    // before the user answers.
    EXPECT_EQ(alert.labelWhenShown, QStringLiteral("Detected iPhone 16, iPhone Air — imported 2 ✓"));

    // Both a.png and a.jpg would be called "a-framed.png", and the earlier file holds that name.
    // They take 2 and 3 in input order.
    const QString firstOutput = QDir(saveFolder).filePath(QStringLiteral("a-framed 2.png"));
    const QString lastOutput = QDir(saveFolder).filePath(QStringLiteral("a-framed 3.png"));
    // The earlier file still has its 12 garbage bytes, so it was neither overwritten nor removed.
    EXPECT_EQ(QFileInfo(earlier).size(), qint64(strlen("not an image")));
    // An output wider than its 300 pixel source shows that a frame was drawn around it, not just
    // that the file was copied.
    EXPECT_TRUE(QImage(firstOutput).width() > NO_MODEL.width());
    EXPECT_EQ(desktop.revealed, std::vector<QString>{lastOutput});
    EXPECT_EQ(app.lastCapture().lastOutputURL, lastOutput);
    // The last source is the last file that was framed. The broken one comes later in the list but
    // does not count.
    EXPECT_EQ(app.lastCapture().lastSourceURL, b);
    EXPECT_EQ(historyPaths(), (QStringList{lastOutput, firstOutput}));
    // The sunset backdrop chosen during the run has to be gone from all three places that hold it:
    // the frame's style, the stored settings and the popup.
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::none);
    EXPECT_EQ(StyleConfig::load(app.settings()).backdrop, Backdrop::none);
    EXPECT_EQ(app.frame().styleControls().backdropPopup->currentData().toInt(), rawValue(Backdrop::none));
    // Each output's text joins the index once it is recognised.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().size() == 2; }, 10000));
    EXPECT_EQ(app.captureRecords().ocrTextIndex().value(lastOutput), QStringLiteral("Inbox\n3 unread"));
    // Each output's text was read once, from the file it was framed from: the framed
    // pictures are larger.
    EXPECT_THAT(readSizes(), ::testing::UnorderedElementsAre(NO_MODEL, AIR_SIZED));
}

// The fake desktop still notes the request when it is set to refuse it, so the test can tell that
// the folder was asked for once and that the refusal then reached the label.
TEST_F(FramingCommands, ShowInFolderSaysSoWhenNothingOpensTheFolder) {
    panels.chosenFiles.push_back({makeImage(dir.filePath(QStringLiteral("inputs")), QStringLiteral("a.png"), NO_MODEL)});
    panels.alertAnswers.push_back(0); // "Show in Folder"
    desktop.opens = false;
    start();
    menuItem(QStringLiteral("Import Screenshots…"))->trigger();
    summary();
    ASSERT_EQ(desktop.revealed.size(), 1u);
    QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("Could not open the folder"), 5000);
}

TEST_F(FramingCommands, AnImportThatFramesNothingWarnsAndChangesNothingElse) {
    panels.chosenFiles.push_back({makeImage(dir.filePath("in"), QStringLiteral("x.png"), {})});
    AppDelegate& app = start();
    app.framingRuns().importScreenshots();
    EXPECT_EQ(label(), QStringLiteral("Importing 1 screenshot…"));
    const Alert& alert = summary();
    EXPECT_EQ(alert.title, QStringLiteral("Import finished with problems"));
    EXPECT_EQ(alert.text, QStringLiteral("1 screenshot could not be read or framed."));
    EXPECT_TRUE(alert.buttons.isEmpty());
    // The success text must not appear when the count of framed files is zero.
    EXPECT_FALSE(alert.labelWhenShown.contains(QStringLiteral("imported")))
        << alert.labelWhenShown.toStdString();
    // With nothing framed, the last output and last source stay unset, and the history and the
    // desktop are untouched.
    EXPECT_EQ(app.lastCapture().lastOutputURL, std::nullopt);
    EXPECT_EQ(app.lastCapture().lastSourceURL, std::nullopt);
    EXPECT_TRUE(historyPaths().isEmpty());
    EXPECT_TRUE(desktop.revealed.empty());
}

// retainRawSource keeps a copy of the grab and makes that copy the last source. Once an imported
// file takes its place the copy is deleted, unless a preview still uses it. The user's own files
// must survive in both cases.
TEST_F(FramingCommands, TheKeptRawCopyGoesWhenAnImportedFileBecomesTheLastSource) {
    const QString grab = makeImage(dir.filePath("grabs"), QStringLiteral("grab.png"), NO_MODEL);
    const QString first = makeImage(dir.filePath("in"), QStringLiteral("first.png"), NO_MODEL);
    const QString second = makeImage(dir.filePath("in"), QStringLiteral("second.png"), NO_MODEL);
    // Two entries answer two panels, one for each of the imports below, in this order.
    panels.chosenFiles.push_back({first});
    panels.chosenFiles.push_back({second});
    AppDelegate& app = start();

    ASSERT_TRUE(app.lastCapture().retainRawSource(grab));
    const QString copy = *app.lastCapture().lastSourceURL;
    app.framingRuns().importScreenshots();
    summary();
    EXPECT_EQ(app.lastCapture().lastSourceURL, first);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(first));

    // A preview that restyles from the copy keeps it.
    alerts.clear();
    // The alerts had to be cleared first, or summary() would find the first run's alert and return
    // before the second run ended.
    ASSERT_TRUE(app.lastCapture().retainRawSource(grab));
    const QString previewCopy = *app.lastCapture().lastSourceURL;
    app.preview().showCapturePreview(QImage(grab), previewCopy);
    app.framingRuns().importScreenshots();
    summary();
    EXPECT_EQ(app.lastCapture().lastSourceURL, second);
    EXPECT_TRUE(QFileInfo::exists(previewCopy));
    // By now first.png has itself been replaced as the last source. It is a user's file and not a
    // kept copy, so it must not be deleted.
    EXPECT_TRUE(QFileInfo::exists(first));
}

// No choice is queued here, so both panels come back as cancelled.
TEST_F(FramingCommands, CancelledPanelsDoNothing) {
    AppDelegate& app = start();
    const QString before = label();
    app.framingRuns().importScreenshots();
    app.framingRuns().batchFrameFolder();
    // Both panels must really have been shown, or the checks below would pass even if the commands
    // did nothing.
    EXPECT_EQ(panels.panelsShown, 2);
    // Gives a run that was started by mistake some time to change the label or raise an alert.
    QTest::qWait(50);
    EXPECT_EQ(label(), before);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(FramingCommands, BatchFramesTheFolderInNameOrderIntoANewDatedFolderBesideIt) {
    const QString shots = dir.filePath(QStringLiteral("Shots"));
    makeImage(shots, QStringLiteral("IMG_2.PNG"), AIR_SIZED);
    makeImage(shots, QStringLiteral("IMG_10.png"), NO_MODEL);
    makeImage(shots, QStringLiteral("notes.txt"), {});
    QDir().mkpath(QDir(shots).filePath(QStringLiteral("old.png"))); // an entry, not a file: fails
    panels.chosenFolders.push_back(shots);
    panels.alertAnswers.push_back(0);

    AppDelegate& app = start();
    recognizer->setLines({QStringLiteral("Wi-Fi")});
    menuItem(QStringLiteral("Batch Frame Folder…"))->trigger();
    // Three entries count: the two images and the folder named "old.png". The text file is left
    // out by its extension, so it is not reported as a failure either.
    EXPECT_EQ(label(), QStringLiteral("Framing 3 screenshots…"));
    const Alert& alert = summary();
    EXPECT_EQ(alert.title, QStringLiteral("Batch framing complete"));
    EXPECT_EQ(alert.labelWhenShown, QStringLiteral("Batch framed 2 ✓"));
    // The run's end hands its freed memory back, before the summary waits for the user.
    EXPECT_EQ(memoryReleases, 1);
    ASSERT_EQ(desktop.revealed.size(), 1u);
    // The new folder's name carries a date the test cannot know, so the path is taken from what
    // the desktop was asked to show. A batch reveals the folder itself, while an import reveals
    // its last output.
    const QString outputFolder = desktop.revealed.front();
    EXPECT_EQ(QFileInfo(outputFolder).absolutePath(), QFileInfo(shots).absolutePath());
    EXPECT_TRUE(QFileInfo(outputFolder).fileName().startsWith(QStringLiteral("Shots-framed ")));
    EXPECT_EQ(alert.text,
              QStringLiteral("2 screenshots framed into \"%1\".\nDetected: iPhone 16, iPhone Air.\n"
                             "1 could not be read or framed.")
                  .arg(QFileInfo(outputFolder).fileName()));
    // "IMG_10.png" sorts before "IMG_2.PNG", so IMG_2's output was framed last: newest.
    const QString last = QDir(outputFolder).filePath(QStringLiteral("IMG_2-framed.png"));
    EXPECT_EQ(historyPaths(),
              (QStringList{last, QDir(outputFolder).filePath(QStringLiteral("IMG_10-framed.png"))}));
    EXPECT_EQ(app.lastCapture().lastOutputURL, last);
    EXPECT_EQ(app.lastCapture().lastSourceURL, QDir(shots).filePath(QStringLiteral("IMG_2.PNG")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().size() == 2; }, 10000));
    EXPECT_THAT(readSizes(), ::testing::UnorderedElementsAre(NO_MODEL, AIR_SIZED));
}

// Both outcomes are told by the label alone, as soon as the command returns. A folder with only a
// text file and a folder that does not exist get different messages, and neither raises an alert.
TEST_F(FramingCommands, BatchSaysWhenTheFolderHoldsNoScreenshotsOrCannotBeRead) {
    const QString empty = dir.filePath(QStringLiteral("Empty"));
    makeImage(empty, QStringLiteral("readme.txt"), {});
    panels.chosenFolders.push_back(empty);
    panels.chosenFolders.push_back(dir.filePath(QStringLiteral("Missing")));
    AppDelegate& app = start();
    app.framingRuns().batchFrameFolder();
    EXPECT_EQ(label(), QStringLiteral("No screenshots in that folder"));
    app.framingRuns().batchFrameFolder();
    EXPECT_EQ(label(), QStringLiteral("Could not read that folder"));
    QTest::qWait(50);
    EXPECT_TRUE(alerts.empty());
}

// Both files have image extensions, so they enter the run and fail at decoding. That brings up an
// alert, unlike a folder with nothing to frame.
TEST_F(FramingCommands, ABatchThatFramesNothingWarns) {
    const QString shots = dir.filePath(QStringLiteral("Bad"));
    makeImage(shots, QStringLiteral("one.png"), {});
    makeImage(shots, QStringLiteral("two.jpg"), {});
    panels.chosenFolders.push_back(shots);
    AppDelegate& app = start();
    app.framingRuns().batchFrameFolder();
    const Alert& alert = summary();
    EXPECT_EQ(alert.title, QStringLiteral("Batch framing finished with problems"));
    EXPECT_EQ(alert.text, QStringLiteral("2 screenshots could not be read or framed."));
    EXPECT_TRUE(historyPaths().isEmpty());
    EXPECT_EQ(app.lastCapture().lastOutputURL, std::nullopt);
}

} // namespace
