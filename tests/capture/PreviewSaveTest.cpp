/*
 * Takes previews from opening to their end by save, cancelled panel, discard or close, and checks
 * what remains: files, clipboard, settings, history and the message on the bar. A preview opens
 * either through openCapture, which renders a raw source into a pending file and hands over both,
 * or through openFileInPreview, which works on a pending copy of a saved image. A restyle rewrites
 * the pending file, a save puts its image under the output name, and a closed preview leaves no
 * pending file. Closed windows are deleted later, so tests call settle before checking that they
 * are gone.
 */
#include "TestSupport.h"
#include "capture/CaptureFixture.h"
#include "capture/CaptureMessages.h"
#include "capture/PreviewTestImages.h"
#include "capture/PreviewWindow.h"
#include "core/AppSettings.h"
#include "core/CaptureRecords.h"
#include "core/OutputNames.h"
#include "core/ScreenCoordinates.h"
#include "platform/ImageFile.h"
#include "platform/TempFolder.h"
#include "style/MockupPipeline.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The raw source lies in the private temp folder, while saves go to folders under the test's own
// directory. GoogleTest builds a new fixture for each test, so a test may spoil its source without
// harm to the next one.
class PreviewSave : public CaptureFixture {
  protected:
    // Must stay above `source`: members are initialised in the order of their declaration, and
    // writing the source needs this path.
    QString temp = *privateTempFolder();
    QString source = writeRawSource(temp);

    // The source is written while the members are built, before SetUp runs. HasFailure also counts
    // failures from that time, and the fatal assertion keeps the test body from running without a
    // source.
    void SetUp() override {
        ASSERT_FALSE(HasFailure()) << "no raw source to open";
        setAskWhereToSave(false);
        setLastSaveDirectory(settings, dir.filePath("Saved"));
        frame.makeWindow();
    }

    // The flush comes after the base teardown, so that windows given up there are deleted too and
    // do not live on into the next test.
    void TearDown() override {
        CaptureFixture::TearDown();
        settle();
    }

    void setAutoCopy(bool on) { settings.setBoolean(settingskeys::autoCopyCaptures, on); }
    void setAskWhereToSave(bool on) { settings.setBoolean(settingskeys::askWhereToSave, on); }

    // Opens a preview on a pending mockup of the source, as a capture does. With
    // `copied`, the mockup went on the clipboard as a capture with auto-copy on puts it
    // there.
    QString openCapture(bool restylable = true, bool copied = true) {
        const QString pending = *temporaryFilePath("mockup-pending-");
        createPhoneMockup(source, pending, style);
        const QImage image = *readImageFile(pending);
        // The one value decides both whether the clipboard is filled and what the preview is told,
        // so the two cannot disagree. When it is false the clipboard keeps whatever it held
        // before.
        const bool onClipboard = copied && restylable && autoCopyCaptures(settings);
        if (onClipboard) QApplication::clipboard()->setImage(image);
        // From here on the pending file is the preview's, to rewrite and to delete; the caller
        // gets the path only to check on it. Without a source URL the preview would be a fixed
        // one.
        preview().showCapturePreview(
            {.image = image,
             .sourceURL = restylable ? std::optional(source) : std::nullopt,
             .pendingMockupURL = pending,
             .pendingFileName = "iPhone Mockup " + outputDateStamp(QDateTime::currentDateTime()) + ".png",
             .imageOnClipboard = onClipboard});
        return pending;
    }

    // A style change as the style controls make one: the live style changes, then the
    // preview is asked to redraw.
    void restyle(const std::function<void(StyleConfig&)>& change) {
        // The change is made on a copy and goes in through changeStyle before the redraw is asked
        // for, since the redraw uses the live style. Tests can then compare the result with a
        // render made from `style`.
        StyleConfig changed = style;
        change(changed);
        styleControl.changeStyle(changed);
        preview().rerenderPreviewIfNeeded();
    }

    // Carries out at once the deletions that deleteLater has queued; a null receiver means those
    // of all objects. A test body runs outside the event loop, so without this a closed window
    // could still be alive when the test looks for it.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// There is one preview at a time. The first window is held in a QPointer, which turns null once
// the window is deleted, where a plain pointer would dangle.
TEST_F(PreviewSave, OpeningAPreviewClosesTheOlderOneAndDeletesItsPendingFile) {
    const QString first = openCapture();
    QPointer<QWidget> firstWindow = preview().previewWindow();
    const QString second = openCapture();
    settle();

    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(firstWindow.isNull());
    ASSERT_TRUE(preview().previewWindow());
    EXPECT_TRUE(preview().previewWindow()->isVisible());
    EXPECT_EQ(preview().pendingMockupURL(), second);
    EXPECT_EQ(preview().previewWindow()->windowTitle(), "Preview — change the look, then Save");
    // With enough room on the screen a restylable preview has this size whatever its image: 52
    // points above the picture, 600 for the picture and 40 for the row of pop-ups make 692.
    EXPECT_EQ(preview().previewWindow()->size(), QSize(560, 692));
    EXPECT_TRUE(activity.previewOrEditorOpen());
}

TEST_F(PreviewSave, ARestyleRerendersFromTheSourceWithTheLiveStyle) {
    const QString pending = openCapture();
    ASSERT_TRUE(preview().previewBackdropPopup() && preview().previewCanvasPopup() &&
                preview().previewFramePopup());
    // The style controls drive the preview's pop-ups and show the live style in them.
    ASSERT_EQ(styleControl.attached.size(), 1u);
    EXPECT_EQ(styleControl.attached[0].canvas, preview().previewCanvasPopup());
    EXPECT_EQ(styleControl.attached[0].backdrop, preview().previewBackdropPopup());
    EXPECT_EQ(styleControl.attached[0].frame, preview().previewFramePopup());
    ASSERT_FALSE(styleControl.shown.empty());
    EXPECT_EQ(styleControl.shown.back().canvas, preview().previewCanvasPopup());

    restyle([](StyleConfig& s) {
        s.backdrop = Backdrop::ocean;
        s.canvas = CanvasSize::square;
    });

    // Rendered afresh from the raw source, so a redraw that framed the already framed image again
    // would not match. File, view and clipboard must all hold this picture, or a save would write
    // something other than what is shown.
    const QImage expected = rendered(source, style);
    EXPECT_EQ(fileImage(pending), expected);
    auto* view = qobject_cast<PreviewImageView*>(preview().previewImageView());
    ASSERT_TRUE(view);
    // Images of different formats do not compare equal even with the same pixels, so both sides
    // are brought to ARGB32.
    EXPECT_EQ(view->image().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(preview().previewWindow()->size(), QSize(560, 692));
    // The source has to outlive each redraw, as the next style change renders from it again.
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(styleControl.shown.back().backdrop, preview().previewBackdropPopup());
}

// A failed redraw must leave the last good picture in place. The pending image is read before the
// source is spoiled, so a render that emptied or half wrote the file would show up in the
// comparison.
TEST_F(PreviewSave, ARestyleWhoseRenderFailsKeepsTheImageAndTheSource) {
    const QString pending = openCapture();
    const QImage before = fileImage(pending);
    // The raw source is there but no longer an image.
    QFile broken(source);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not an image");
    broken.close();

    restyle([](StyleConfig& s) { s.finish = FrameFinish::white; });
    EXPECT_EQ(label(), "Couldn't redraw the preview");
    EXPECT_EQ(fileImage(pending), before);
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(preview().previewWindow());
}

// Each row saves into a folder named after it, so a file from an earlier row cannot make a name
// taken. The "Return" row goes through the keyboard, the others call savePreview directly.
TEST_F(PreviewSave, SaveWithoutThePanel) {
    struct Row {
        const char* name;
        bool autoCopy;
        bool nameTaken;
        QString message;
    };
    const Row rows[] = {
        {"auto-copy on", true, false, "Mockup saved & copied ✓ — press E to mark it up"},
        {"auto-copy off", false, false, "Mockup saved ✓ — press E to mark it up"},
        {"taken name", true, true, "Mockup saved & copied ✓ — press E to mark it up"},
        {"Return", false, false, "Mockup saved ✓ — press E to mark it up"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setAutoCopy(row.autoCopy);
        const QString folder = dir.filePath(QStringLiteral("Saved/%1").arg(row.name));
        setLastSaveDirectory(settings, folder);
        const QString pending = openCapture();
        // The name here and the image below are read before the save, which clears the name and
        // deletes the pending file.
        const QString fileName = *preview().pendingFileName();
        // Only this row makes its folder and puts a foreign file there; in the others the test
        // leaves making the folder to the code it calls.
        if (row.nameTaken) {
            QDir().mkpath(folder);
            QFile taken(folder + "/" + fileName);
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            taken.write("someone else's");
        }
        const QImage shown = fileImage(pending);
        // The row's name serves as the recognised text, so the index entry checked below can be
        // told from those of other rows.
        recognizer->setLines({row.name});
        const size_t readsBefore = recognizer->reads().size();

        // The std::string makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        if (row.name == std::string("Return")) {
            // A shortcut reaches only the active window, so the key is sent once the window
            // manager has made the preview active.
            preview().previewWindow()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(preview().previewWindow()));
            QTest::keyClick(preview().previewWindow(), Qt::Key_Return);
            // A shortcut clicks its button after the button's short press animation.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !preview().pendingMockupURL(); }));
        } else {
            preview().savePreview();
        }
        settle();

        // chopped(4) takes off ".png": when "Name.png" is taken, the file expected is "Name
        // 2.png".
        const QString expected = folder + "/" + (row.nameTaken ? fileName.chopped(4) + " 2.png" : fileName);
        EXPECT_EQ(fileImage(expected), shown);
        if (row.nameTaken) {
            QFile taken(folder + "/" + fileName);
            ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
            EXPECT_EQ(taken.readAll(), "someone else's");
        }
        EXPECT_TRUE(fileName.startsWith("iPhone Mockup "));
        EXPECT_EQ(captureHistory(settings).front().path, expected);
        // The text index may be filled after the save has returned, hence the wait. It also comes
        // before the count of reads, which would otherwise be taken too early.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return captureRecords.ocrTextIndex().value(expected) == row.name; }));
        // Read once, from the grabbed screen area that the mockup frames.
        const std::vector<FakeTextRecognizer::Read> reads = recognizer->reads();
        // The recognizer keeps its reads from row to row, so only the difference counts. The
        // assertion is fatal because back() needs at least one read.
        ASSERT_EQ(reads.size(), readsBefore + 1);
        EXPECT_EQ(reads.back().size, pattern().size());
        EXPECT_EQ(reads.back().settings, TEXT_INDEX_READING);
        EXPECT_EQ(lastCapture.lastOutputURL, expected);
        EXPECT_EQ(lastSaveDirectory(platform), folder);
        EXPECT_FALSE(QFile::exists(pending));
        EXPECT_FALSE(preview().previewWindow());
        EXPECT_FALSE(preview().pendingMockupURL());
        EXPECT_FALSE(preview().pendingFileName());
        EXPECT_EQ(label(), row.message);
    }
}

// A failed save must change nothing: window, source, pending file and name stay, and neither the
// history nor the last output gets an entry. Otherwise the user would lose the picture with the
// failure.
TEST_F(PreviewSave, AFailedSaveKeepsThePreviewAndItsFile) {
    // A folder that cannot be made: its parent is a file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setLastSaveDirectory(settings, dir.filePath("blocker/Saved"));
    const QString pending = openCapture();
    const QString fileName = *preview().pendingFileName();
    QPointer<QWidget> window = preview().previewWindow();

    preview().savePreview();
    settle();

    EXPECT_EQ(label(), "Save failed");
    EXPECT_TRUE(QFile::exists(pending));
    // Checked after settle, so a window that was closed and only waiting for its deletion would be
    // found out here.
    ASSERT_TRUE(window);
    EXPECT_EQ(preview().previewWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(activity.previewOrEditorOpen());
    EXPECT_EQ(preview().previewSourceURL(), source);
    EXPECT_EQ(preview().pendingMockupURL(), pending);
    EXPECT_EQ(preview().pendingFileName(), fileName);
    EXPECT_TRUE(captureHistory(settings).empty());
    EXPECT_FALSE(lastCapture.lastOutputURL);

    // Still restylable, and a later save into a good folder succeeds.
    setLastSaveDirectory(settings, dir.filePath("Good"));
    // Nothing is opened anew: this save lives off the pending file and the name that the failed
    // one left in place.
    preview().savePreview();
    EXPECT_TRUE(QFile::exists(dir.filePath("Good/") + fileName));
}

// Cancelling the panel ends the preview as well: the window closes and the pending file goes. Only
// the message depends on whether the image is on the clipboard.
TEST_F(PreviewSave, SaveThroughThePanel) {
    struct Row {
        const char* name;
        bool autoCopy;
        bool accept;
        QString message;
    };
    // The accepting row must stay last. It creates Chosen.png and changes the last save directory,
    // and the checks for a cancelled row expect neither to have happened.
    const Row rows[] = {
        {"cancelled, auto-copy on", true, false, "Copied to clipboard ✓"},
        {"cancelled, auto-copy off", false, false, "Not saved"},
        {"chosen elsewhere", false, true, "Mockup saved ✓ — press E to mark it up"},
    };
    setAskWhereToSave(true);
    const QString before = lastSaveDirectory(platform);
    const QString elsewhere = dir.filePath("Elsewhere");
    QDir().mkpath(elsewhere);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setAutoCopy(row.autoCopy);
        const QString pending = openCapture();
        // Scripts the panel's answer for this save; with no file in the list the panel counts as
        // cancelled.
        if (row.accept) panels.savedFiles.push_back(elsewhere + "/Chosen.png");
        panels.panelTitles.clear();
        preview().savePreview();
        settle();

        EXPECT_EQ(panels.panelTitles, QStringList{"Save Mockup"});
        EXPECT_EQ(label(), row.message);
        EXPECT_FALSE(QFile::exists(pending));
        EXPECT_FALSE(preview().previewWindow());
        EXPECT_EQ(QFile::exists(elsewhere + "/Chosen.png"), row.accept);
        EXPECT_EQ(lastSaveDirectory(platform), row.accept ? elsewhere : before);
    }
}

// "Shot.jpg" is saved as "Shot.jpg.png"; the same answer again finds that name taken and gives
// "Shot.jpg 2.png". "Kept.PNG" stays as typed, since the case of the extension does not matter.
TEST_F(PreviewSave, ANameTypedWithAnotherExtensionGetsPngAppended) {
    setAskWhereToSave(true);
    const QString elsewhere = dir.filePath("Elsewhere");
    QDir().mkpath(elsewhere);
    openCapture();
    panels.savedFiles.push_back(elsewhere + "/Shot.jpg");
    preview().savePreview();
    settle();
    EXPECT_FALSE(QFile::exists(elsewhere + "/Shot.jpg"));
    EXPECT_EQ(fileImage(elsewhere + "/Shot.jpg.png").size(), rendered(source, style).size());
    EXPECT_EQ(lastCapture.lastOutputURL, elsewhere + "/Shot.jpg.png");

    // The panel never asked about the appended name, so it replaces nothing.
    openCapture();
    panels.savedFiles.push_back(elsewhere + "/Shot.jpg");
    preview().savePreview();
    settle();
    EXPECT_TRUE(QFile::exists(elsewhere + "/Shot.jpg 2.png"));

    openCapture();
    panels.savedFiles.push_back(elsewhere + "/Kept.PNG");
    preview().savePreview();
    settle();
    EXPECT_TRUE(QFile::exists(elsewhere + "/Kept.PNG"));
}

TEST_F(PreviewSave, DiscardAndCloseDeleteThePendingFile) {
    struct Row {
        const char* name;
        bool autoCopy;
        std::function<void()> end;
        QString message; // empty: the bar shows what it showed before
    };
    // The endings look up the preview when they run, not when the table is built, as no preview is
    // open yet at this point.
    const Row rows[] = {
        {"discard, auto-copy on", true, [this] { preview().discardPreview(); },
         "Discarded — image is still on your clipboard"},
        {"discard button, auto-copy off", false,
         [this] { qobject_cast<PreviewWindow*>(preview().previewWindow())->discardButton()->click(); },
         "Discarded"},
        {"close button", true, [this] { preview().previewWindow()->close(); }, ""},
        {"close of another window, then of the preview", true,
         [this] {
             // A close notice for no window, or for the frame window, must not end the preview:
             // its window, pending path and file are checked before the real close.
             preview().windowWillClose(nullptr);
             preview().windowWillClose(frame.window.get());
             EXPECT_TRUE(preview().previewWindow() && preview().pendingMockupURL() &&
                         QFile::exists(*preview().pendingMockupURL()));
             preview().previewWindow()->close();
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setAutoCopy(row.autoCopy);
        const QString pending = openCapture();
        // Puts a known text on the bar, so that a row with an empty message can show that closing
        // wrote nothing over it.
        frame.flash("before");
        row.end();
        // Let go of at once, not only once the window is deleted.
        EXPECT_FALSE(activity.previewOrEditorOpen());
        settle();
        EXPECT_FALSE(QFile::exists(pending));
        // The preview deletes its pending file only; the raw source is not removed with it.
        EXPECT_TRUE(QFile::exists(source));
        EXPECT_FALSE(preview().previewWindow());
        EXPECT_FALSE(preview().previewSourceURL());
        EXPECT_FALSE(preview().pendingMockupURL());
        EXPECT_FALSE(preview().pendingFileName());
        EXPECT_EQ(label(), row.message.isEmpty() ? QString("before") : row.message);
    }
}

// Auto-copy is on for all rows, so the setting alone cannot explain the messages. What counts is
// whether the picture was really copied, by the opener or by a restyle, which puts the new picture
// on the clipboard.
TEST_F(PreviewSave, MessagesSayCopiedOnlyWhenTheImageIsOnTheClipboard) {
    struct Row {
        const char* name;
        bool copied;  // the opener put the mockup on the clipboard
        bool restyle; // a style change before the end
        std::function<void()> end;
        QString message;
    };
    const auto save = [this] { preview().savePreview(); };
    const auto cancelledPanel = [this] {
        // Asking is switched on for this one save and off again, because the rows after it expect
        // to save without a panel.
        setAskWhereToSave(true);
        preview().savePreview(); // the panels' script has no file: cancelled
        setAskWhereToSave(false);
    };
    const auto discard = [this] { preview().discardPreview(); };
    const Row rows[] = {
        {"capture, save", true, false, save, "Mockup saved & copied ✓ — press E to mark it up"},
        {"new screenshot, save", false, false, save, "Mockup saved ✓ — press E to mark it up"},
        {"new screenshot, cancelled panel", false, false, cancelledPanel, "Not saved"},
        {"new screenshot, discard", false, false, discard, "Discarded"},
        {"new screenshot restyled, save", false, true, save,
         "Mockup saved & copied ✓ — press E to mark it up"},
        {"new screenshot restyled, discard", false, true, discard,
         "Discarded — image is still on your clipboard"},
    };
    setAutoCopy(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setLastSaveDirectory(settings, dir.filePath(QStringLiteral("Saved/%1").arg(row.name)));
        openCapture(true, row.copied);
        if (row.restyle)
            restyle([](StyleConfig& s) {
                // Flipped rather than set, because the live style carries over from row to row. If
                // the first restyled row sets white, setting white again in the second would
                // change nothing, and the row relies on a redraw to fill the clipboard.
                s.finish = s.finish == FrameFinish::white ? FrameFinish::black : FrameFinish::white;
            });
        row.end();
        settle();
        EXPECT_FALSE(preview().previewWindow());
        EXPECT_EQ(label(), row.message);
    }
}

// A file opened from disk has no raw source, so there is nothing to render a new style from: no
// pop-ups, and a style change touches neither file nor clipboard.
TEST_F(PreviewSave, AFixedPreviewHasNoPopupsAndIsNeverRerendered) {
    const QString saved = dir.filePath("Saved/Old Mockup.png");
    QDir().mkpath(dir.filePath("Saved"));
    QImage small(300, 200, QImage::Format_ARGB32);
    small.fill(Qt::green);
    ASSERT_EQ(writePngFile(small, saved), PngWriteResult::written);

    preview().openFileInPreview(saved);
    ASSERT_TRUE(preview().previewWindow());
    ASSERT_TRUE(preview().pendingMockupURL());
    const QString pending = *preview().pendingMockupURL();
    // The preview works on a copy in the private temp folder, so ending it can delete the pending
    // file and leave the opened one alone.
    EXPECT_TRUE(QFileInfo(pending).fileName().startsWith("mockup-pending-"));
    EXPECT_EQ(QFileInfo(pending).absolutePath(), temp);
    EXPECT_EQ(preview().pendingFileName(), "Old Mockup.png");
    EXPECT_EQ(lastCapture.lastOutputURL, saved);
    EXPECT_FALSE(preview().previewSourceURL());
    EXPECT_FALSE(preview().previewCanvasPopup() || preview().previewBackdropPopup() ||
                 preview().previewFramePopup());
    EXPECT_TRUE(preview().previewWindow()->findChildren<QComboBox*>().isEmpty());
    EXPECT_EQ(preview().previewWindow()->windowTitle(), "Preview — this is what will be saved");
    // The image fits unscaled, so the window is 300 wide and 200 + 52 = 252 high, without the 40
    // points of a pop-up row.
    EXPECT_EQ(preview().previewWindow()->size(), QSize(300, 252));

    // Emptied first, so that any image found after the restyle would have to come from the
    // preview.
    QApplication::clipboard()->clear();
    restyle([](StyleConfig& s) { s.backdrop = Backdrop::sunset; });
    EXPECT_EQ(fileImage(pending), fileImage(saved));
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());

    // Saving into its own folder keeps the original beside the copy; the image was
    // never put on the clipboard, auto-copy or not.
    ASSERT_TRUE(autoCopyCaptures(settings));
    preview().savePreview();
    EXPECT_TRUE(QFile::exists(saved));
    // SetUp made "Saved" the save folder, where "Old Mockup.png" already lies, so the copy gets
    // the number 2.
    EXPECT_EQ(captureHistory(settings).front().path, dir.filePath("Saved/Old Mockup 2.png"));
    EXPECT_EQ(label(), "Mockup saved ✓ — press E to mark it up");

    preview().openFileInPreview(saved);
    preview().discardPreview();
    EXPECT_EQ(label(), "Discarded");
}

TEST_F(PreviewSave, PlacedBesideTheFrameWindow) {
    const QString saved = dir.filePath("small.png");
    QImage small(200, 100, QImage::Format_ARGB32);
    small.fill(Qt::green);
    ASSERT_EQ(writePngFile(small, saved), PngWriteResult::written);
    const Rect visible = *visibleFrame(screenOf(frame.window.get()));
    const Size frameSize = globalFrame(frame.window.get()).size();
    // Beside the frame window the preview needs a gap of 16 and its own width of 200. With twice
    // that, 432 points, to spare, each row has room on the side it expects.
    ASSERT_GE(visible.width, frameSize.width + 2 * (16 + 200));

    struct Row {
        const char* name;
        double frameX; // global points, bottom-left origin
        double previewX;
    };
    // On a visible area from 0 to 1920 with a frame window 400 wide, the first row expects the
    // preview at 0 + 400 + 16 = 416, the second at 1520 - 16 - 200 = 1304.
    const Row rows[] = {
        {"room on the right", visible.minX(), visible.minX() + frameSize.width + 16},
        {"frame at the right edge", visible.maxX() - frameSize.width,
         visible.maxX() - frameSize.width - 16 - 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setGlobalFrame(frame.window.get(),
                       {row.frameX, visible.minY() + 20, frameSize.width, frameSize.height});
        preview().openFileInPreview(saved);
        const Rect frameRect = globalFrame(frame.window.get());
        const Rect previewRect = globalFrame(preview().previewWindow());
        EXPECT_EQ(previewRect.x, row.previewX);
        // Centred on the frame window's height (content 200 x 152).
        EXPECT_EQ(previewRect.size(), (Size{200, 152}));
        // If the heights differ by an odd number, exact centring falls on half a point, which a
        // window placed in whole units cannot meet.
        EXPECT_NEAR(previewRect.midY(), frameRect.midY(), 0.5);
    }
}

// A preview is open beforehand to show that a failed opening neither closes nor replaces it. The
// three paths are text under an image name, a missing file and a named pipe.
TEST_F(PreviewSave, OpeningAFileThatIsNoImageOpensNothing) {
    const QString pending = openCapture();
    const QString notImage = dir.filePath("notes.png");
    QFile file(notImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    frame.flash("before");

    // Opening a pipe for reading normally blocks until something writes to it, so code that simply
    // opened the path would hang this test.
    const testsupport::Fifo fifo(dir.filePath("pipe.png"));
    ASSERT_TRUE(fifo.made());

    preview().openFileInPreview(notImage);
    preview().openFileInPreview(dir.filePath("gone.png"));
    preview().openFileInPreview(fifo.path()); // at once, without waiting for a writer
    EXPECT_EQ(preview().pendingMockupURL(), pending);
    EXPECT_TRUE(QFile::exists(pending));
    // Opening a real image records it as the last output, so an unset value shows that none of the
    // three got that far.
    EXPECT_FALSE(lastCapture.lastOutputURL);
    EXPECT_EQ(label(), "before");
}

} // namespace
