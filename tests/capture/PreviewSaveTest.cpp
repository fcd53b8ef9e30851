#include "TestSupport.h"
#include "capture/CaptureMessages.h"
#include "capture/PreviewWindow.h"
#include "core/CaptureRecords.h"
#include "core/OutputNames.h"
#include "core/ScreenCoordinates.h"
#include "platform/ImageFile.h"
#include "platform/TempFolder.h"
#include "shell/ShellFixture.h"
#include "style/MockupRenderer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class PreviewSave : public ShellFixture {
  protected:
    QString temp;
    QString source;

    void SetUp() override {
        temp = *privateTempFolder();
        // Not a kept raw-source copy's name: start-up would sweep that away.
        source = temp + "/raw-source-TEST.png";
        ASSERT_EQ(writePngFile(pattern(), source), PngWriteResult::written);
        settings.setBoolean("askWhereToSave", false);
        settings.setText("lastSaveDirectory", dir.filePath("Saved"));
    }

    void TearDown() override {
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A raw source with a sharp, recognisable pattern.
    static QImage pattern() {
        QImage image(120, 260, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(10, 10, 50, 80, Qt::red);
        painter.fillRect(60, 150, 40, 60, Qt::blue);
        return image;
    }

    static QImage rendered(const QString& from, const StyleConfig& style) {
        return renderPhoneMockup(*readImageFile(from), style).convertToFormat(QImage::Format_ARGB32);
    }

    static QImage fileImage(const QString& path) {
        const auto image = readImageFile(path);
        return image ? image->convertToFormat(QImage::Format_ARGB32) : QImage();
    }

    // Opens a preview as the capture road does: pending file first, then the window,
    // then the pending fields.
    // With `copied`, the mockup went on the clipboard as a capture with auto-copy on
    // puts it there.
    QString openCapture(AppDelegate& app, bool restylable = true, bool copied = true) {
        const QString pending = *temporaryFilePath("mockup-pending-");
        createPhoneMockup(source, pending, app.frame().style());
        const QImage image = *readImageFile(pending);
        app.preview().showCapturePreview(image, restylable ? std::optional(source) : std::nullopt);
        if (copied && restylable && autoCopyCaptures(app.settings())) {
            QApplication::clipboard()->setImage(image);
            qobject_cast<PreviewWindow*>(app.preview().previewWindow.data())->setImageOnClipboard(true);
        }
        app.preview().pendingMockupURL = pending;
        app.preview().pendingFileName = "iPhone Mockup " + outputDateStamp(QDateTime::currentDateTime()) + ".png";
        return pending;
    }

    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(PreviewSave, OpeningAPreviewClosesTheOlderOneAndDeletesItsPendingFile) {
    AppDelegate& app = start();
    const QString first = openCapture(app);
    QPointer<QWidget> firstWindow = app.preview().previewWindow;
    const QString second = openCapture(app);
    settle();

    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(firstWindow.isNull());
    ASSERT_TRUE(app.preview().previewWindow);
    EXPECT_TRUE(app.preview().previewWindow->isVisible());
    EXPECT_EQ(app.preview().pendingMockupURL, second);
    EXPECT_EQ(app.preview().previewWindow->windowTitle(), "Preview — change the look, then Save");
    EXPECT_EQ(app.preview().previewWindow->size(), QSize(560, 692));
}

TEST_F(PreviewSave, RestyleFromAPopupRerendersFromTheSourceAndSavesTheStyle) {
    AppDelegate& app = start();
    const QString pending = openCapture(app);
    ASSERT_TRUE(app.preview().previewBackdropPopup && app.preview().previewCanvasPopup && app.preview().previewFramePopup);
    EXPECT_EQ(app.preview().previewCanvasPopup->currentData().toInt(), rawValue(app.frame().style().canvas));

    QComboBox* popup = app.preview().previewBackdropPopup;
    popup->setCurrentIndex(popup->findData(rawValue(Backdrop::ocean)));
    emit popup->activated(popup->currentIndex());
    QComboBox* canvas = app.preview().previewCanvasPopup;
    canvas->setCurrentIndex(canvas->findData(rawValue(CanvasSize::square)));
    emit canvas->activated(canvas->currentIndex());

    EXPECT_EQ(StyleConfig::load(app.settings()).backdrop, Backdrop::ocean);
    EXPECT_EQ(StyleConfig::load(app.settings()).canvas, CanvasSize::square);
    EXPECT_EQ(app.frame().styleControls().backdropPopup->currentData().toInt(), rawValue(Backdrop::ocean));
    EXPECT_EQ(label(), "Canvas: " + title(CanvasSize::square));

    const QImage expected = rendered(source, app.frame().style());
    EXPECT_EQ(fileImage(pending), expected);
    auto* view = qobject_cast<PreviewImageView*>(app.preview().previewImageView.data());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->image().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(app.preview().previewWindow->size(), QSize(560, 692));
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(PreviewSave, ARestyleWhoseRenderFailsKeepsTheImageAndTheSource) {
    AppDelegate& app = start();
    const QString pending = openCapture(app);
    const QImage before = fileImage(pending);
    // The raw source is there but no longer an image.
    QFile broken(source);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not an image");
    broken.close();

    app.frame().styleControls().applyFinish(FrameFinish::white);
    EXPECT_EQ(label(), "Couldn't redraw the preview");
    EXPECT_EQ(fileImage(pending), before);
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(app.preview().previewWindow);
}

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
    AppDelegate& app = start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.settings().setBoolean(settingskeys::autoCopyCaptures, row.autoCopy);
        const QString folder = dir.filePath(QStringLiteral("Saved/%1").arg(row.name));
        setLastSaveDirectory(app.settings(), folder);
        const QString pending = openCapture(app);
        const QString fileName = *app.preview().pendingFileName;
        if (row.nameTaken) {
            QDir().mkpath(folder);
            QFile taken(folder + "/" + fileName);
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            taken.write("someone else's");
        }
        const QImage shown = fileImage(pending);
        recognizer->setLines({row.name});
        const size_t readsBefore = recognizer->reads().size();

        if (row.name == std::string("Return")) {
            app.preview().previewWindow->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(app.preview().previewWindow));
            QTest::keyClick(app.preview().previewWindow, Qt::Key_Return);
            // A shortcut clicks its button after the button's short press animation.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !app.preview().pendingMockupURL; }));
        } else {
            app.preview().savePreview();
        }
        settle();

        const QString expected = folder + "/" + (row.nameTaken ? fileName.chopped(4) + " 2.png" : fileName);
        EXPECT_EQ(fileImage(expected), shown);
        if (row.nameTaken) {
            QFile taken(folder + "/" + fileName);
            ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
            EXPECT_EQ(taken.readAll(), "someone else's");
        }
        EXPECT_TRUE(fileName.startsWith("iPhone Mockup "));
        EXPECT_EQ(captureHistory(app.settings()).front().path, expected);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().value(expected) == row.name; }));
        // Read once, from the grabbed screen area that the mockup frames.
        const std::vector<FakeTextRecognizer::Read> reads = recognizer->reads();
        ASSERT_EQ(reads.size(), readsBefore + 1);
        EXPECT_EQ(reads.back().size, pattern().size());
        EXPECT_EQ(reads.back().settings, TEXT_INDEX_READING);
        EXPECT_EQ(app.lastCapture().lastOutputURL, expected);
        EXPECT_EQ(lastSaveDirectory(app.platform()), folder);
        EXPECT_FALSE(QFile::exists(pending));
        EXPECT_FALSE(app.preview().previewWindow);
        EXPECT_FALSE(app.preview().pendingMockupURL);
        EXPECT_FALSE(app.preview().pendingFileName);
        EXPECT_EQ(label(), row.message);
    }
}

TEST_F(PreviewSave, AFailedSaveKeepsThePreviewAndItsFile) {
    AppDelegate& app = start();
    // A folder that cannot be made: its parent is a file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setLastSaveDirectory(app.settings(), dir.filePath("blocker/Saved"));
    const QString pending = openCapture(app);
    const QString fileName = *app.preview().pendingFileName;
    QPointer<QWidget> preview = app.preview().previewWindow;

    app.preview().savePreview();
    settle();

    EXPECT_EQ(label(), "Save failed");
    EXPECT_TRUE(QFile::exists(pending));
    ASSERT_TRUE(preview);
    EXPECT_EQ(app.preview().previewWindow, preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(app.preview().previewSourceURL, source);
    EXPECT_EQ(app.preview().pendingMockupURL, pending);
    EXPECT_EQ(app.preview().pendingFileName, fileName);
    EXPECT_TRUE(captureHistory(app.settings()).empty());
    EXPECT_FALSE(app.lastCapture().lastOutputURL);

    // Still restylable, and a later save into a good folder succeeds.
    setLastSaveDirectory(app.settings(), dir.filePath("Good"));
    app.preview().savePreview();
    EXPECT_TRUE(QFile::exists(dir.filePath("Good/") + fileName));
}

TEST_F(PreviewSave, SaveThroughThePanel) {
    struct Row {
        const char* name;
        bool autoCopy;
        bool accept;
        QString message;
    };
    const Row rows[] = {
        {"cancelled, auto-copy on", true, false, "Copied to clipboard ✓"},
        {"cancelled, auto-copy off", false, false, "Not saved"},
        {"chosen elsewhere", false, true, "Mockup saved ✓ — press E to mark it up"},
    };
    AppDelegate& app = start();
    app.settings().setBoolean(settingskeys::askWhereToSave, true);
    const QString before = lastSaveDirectory(app.platform());
    const QString elsewhere = dir.filePath("Elsewhere");
    QDir().mkpath(elsewhere);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.settings().setBoolean(settingskeys::autoCopyCaptures, row.autoCopy);
        const QString pending = openCapture(app);
        if (row.accept) panels.savedFiles.push_back(elsewhere + "/Chosen.png");
        panels.panelTitles.clear();
        app.preview().savePreview();
        settle();

        EXPECT_EQ(panels.panelTitles, QStringList{"Save Mockup"});
        EXPECT_EQ(label(), row.message);
        EXPECT_FALSE(QFile::exists(pending));
        EXPECT_FALSE(app.preview().previewWindow);
        EXPECT_EQ(QFile::exists(elsewhere + "/Chosen.png"), row.accept);
        EXPECT_EQ(lastSaveDirectory(app.platform()), row.accept ? elsewhere : before);
    }
}

TEST_F(PreviewSave, ANameTypedWithAnotherExtensionGetsPngAppended) {
    AppDelegate& app = start();
    app.settings().setBoolean(settingskeys::askWhereToSave, true);
    const QString elsewhere = dir.filePath("Elsewhere");
    QDir().mkpath(elsewhere);
    openCapture(app);
    panels.savedFiles.push_back(elsewhere + "/Shot.jpg");
    app.preview().savePreview();
    settle();
    EXPECT_FALSE(QFile::exists(elsewhere + "/Shot.jpg"));
    EXPECT_EQ(fileImage(elsewhere + "/Shot.jpg.png").size(), rendered(source, app.frame().style()).size());
    EXPECT_EQ(app.lastCapture().lastOutputURL, elsewhere + "/Shot.jpg.png");

    // The panel never asked about the appended name, so it replaces nothing.
    openCapture(app);
    panels.savedFiles.push_back(elsewhere + "/Shot.jpg");
    app.preview().savePreview();
    settle();
    EXPECT_TRUE(QFile::exists(elsewhere + "/Shot.jpg 2.png"));

    openCapture(app);
    panels.savedFiles.push_back(elsewhere + "/Kept.PNG");
    app.preview().savePreview();
    settle();
    EXPECT_TRUE(QFile::exists(elsewhere + "/Kept.PNG"));
}

TEST_F(PreviewSave, DiscardAndCloseDeleteThePendingFile) {
    struct Row {
        const char* name;
        bool autoCopy;
        std::function<void(AppDelegate&)> end;
        QString message; // empty: the bar shows what it showed before
    };
    const Row rows[] = {
        {"discard, auto-copy on", true, [](AppDelegate& app) { app.preview().discardPreview(); },
         "Discarded — image is still on your clipboard"},
        {"discard button, auto-copy off", false,
         [](AppDelegate& app) {
             qobject_cast<PreviewWindow*>(app.preview().previewWindow.data())->discardButton()->click();
         },
         "Discarded"},
        {"close button", true, [](AppDelegate& app) { app.preview().previewWindow->close(); }, ""},
        {"close of another window, then of the preview", true,
         [](AppDelegate& app) {
             app.preview().windowWillClose(nullptr);
             app.preview().windowWillClose(app.frame().window());
             EXPECT_TRUE(app.preview().previewWindow && app.preview().pendingMockupURL && QFile::exists(*app.preview().pendingMockupURL));
             app.preview().previewWindow->close();
         },
         ""},
    };
    AppDelegate& app = start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.settings().setBoolean(settingskeys::autoCopyCaptures, row.autoCopy);
        const QString pending = openCapture(app);
        app.frame().flash("before");
        row.end(app);
        settle();
        EXPECT_FALSE(QFile::exists(pending));
        EXPECT_TRUE(QFile::exists(source));
        EXPECT_FALSE(app.preview().previewWindow);
        EXPECT_FALSE(app.preview().previewSourceURL);
        EXPECT_FALSE(app.preview().pendingMockupURL);
        EXPECT_FALSE(app.preview().pendingFileName);
        EXPECT_EQ(label(), row.message.isEmpty() ? QString("before") : row.message);
    }
}

TEST_F(PreviewSave, MessagesSayCopiedOnlyWhenTheImageIsOnTheClipboard) {
    struct Row {
        const char* name;
        bool copied;  // the opener put the mockup on the clipboard
        bool restyle; // a style change before the end
        std::function<void(AppDelegate&)> end;
        QString message;
    };
    const auto save = [](AppDelegate& app) { app.preview().savePreview(); };
    const auto cancelledPanel = [](AppDelegate& app) {
        app.settings().setBoolean(settingskeys::askWhereToSave, true);
        app.preview().savePreview(); // the panels' script has no file: cancelled
        app.settings().setBoolean(settingskeys::askWhereToSave, false);
    };
    const auto discard = [](AppDelegate& app) { app.preview().discardPreview(); };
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
    AppDelegate& app = start();
    app.settings().setBoolean(settingskeys::autoCopyCaptures, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setLastSaveDirectory(app.settings(), dir.filePath(QStringLiteral("Saved/%1").arg(row.name)));
        openCapture(app, true, row.copied);
        if (row.restyle)
            app.frame().styleControls().applyFinish(
                app.frame().style().finish == FrameFinish::white ? FrameFinish::black : FrameFinish::white);
        row.end(app);
        settle();
        EXPECT_FALSE(app.preview().previewWindow);
        EXPECT_EQ(label(), row.message);
    }
}

TEST_F(PreviewSave, LaunchSweepDeletesOnlyPendingFilesAndKeptRawSources) {
    const QStringList stale = {"mockup-pending-A.png", "mockup-pending-B.png", "mockup-last-source-E.png"};
    const QStringList kept = {"raw-source-TEST.png", "mockup-final-C.png", "mockup-capture-D.png", "notes.txt"};
    for (const QString& name : stale + kept) {
        QFile file(temp + "/" + name);
        if (!file.exists()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    start();
    QStringList left = QDir(temp).entryList(QDir::Files, QDir::Name);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(PreviewSave, AFixedPreviewHasNoPopupsAndIsNeverRerendered) {
    AppDelegate& app = start();
    const QString saved = dir.filePath("Saved/Old Mockup.png");
    QDir().mkpath(dir.filePath("Saved"));
    QImage small(300, 200, QImage::Format_ARGB32);
    small.fill(Qt::green);
    ASSERT_EQ(writePngFile(small, saved), PngWriteResult::written);

    app.preview().openFileInPreview(saved);
    ASSERT_TRUE(app.preview().previewWindow);
    ASSERT_TRUE(app.preview().pendingMockupURL);
    const QString pending = *app.preview().pendingMockupURL;
    EXPECT_TRUE(QFileInfo(pending).fileName().startsWith("mockup-pending-"));
    EXPECT_EQ(QFileInfo(pending).absolutePath(), temp);
    EXPECT_EQ(app.preview().pendingFileName, "Old Mockup.png");
    EXPECT_EQ(app.lastCapture().lastOutputURL, saved);
    EXPECT_FALSE(app.preview().previewSourceURL);
    EXPECT_FALSE(app.preview().previewCanvasPopup || app.preview().previewBackdropPopup || app.preview().previewFramePopup);
    EXPECT_TRUE(app.preview().previewWindow->findChildren<QComboBox*>().isEmpty());
    EXPECT_EQ(app.preview().previewWindow->windowTitle(), "Preview — this is what will be saved");
    EXPECT_EQ(app.preview().previewWindow->size(), QSize(300, 252));

    QApplication::clipboard()->clear();
    app.frame().styleControls().applyBackdrop(Backdrop::sunset);
    EXPECT_EQ(fileImage(pending), fileImage(saved));
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());

    // Saving into its own folder keeps the original beside the copy; the image was
    // never put on the clipboard, auto-copy or not.
    ASSERT_TRUE(autoCopyCaptures(app.settings()));
    app.preview().savePreview();
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(captureHistory(app.settings()).front().path, dir.filePath("Saved/Old Mockup 2.png"));
    EXPECT_EQ(label(), "Mockup saved ✓ — press E to mark it up");

    app.preview().openFileInPreview(saved);
    app.preview().discardPreview();
    EXPECT_EQ(label(), "Discarded");
}

TEST_F(PreviewSave, PlacedBesideTheFrameWindow) {
    AppDelegate& app = start();
    const QString saved = dir.filePath("small.png");
    QImage small(200, 100, QImage::Format_ARGB32);
    small.fill(Qt::green);
    ASSERT_EQ(writePngFile(small, saved), PngWriteResult::written);
    const Rect visible = *visibleFrame(screenOf(app.frame().window()));
    const Size frameSize = globalFrame(app.frame().window()).size();
    ASSERT_GE(visible.width, frameSize.width + 2 * (16 + 200));

    struct Row {
        const char* name;
        double frameX; // global points, bottom-left origin
        double previewX;
    };
    const Row rows[] = {
        {"room on the right", visible.minX(), visible.minX() + frameSize.width + 16},
        {"frame at the right edge", visible.maxX() - frameSize.width,
         visible.maxX() - frameSize.width - 16 - 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setGlobalFrame(app.frame().window(),
                       {row.frameX, visible.minY() + 20, frameSize.width, frameSize.height});
        app.preview().openFileInPreview(saved);
        const Rect frame = globalFrame(app.frame().window());
        const Rect preview = globalFrame(app.preview().previewWindow);
        EXPECT_EQ(preview.x, row.previewX);
        // Centred on the frame window's height (content 200 x 152).
        EXPECT_EQ(preview.size(), (Size{200, 152}));
        EXPECT_NEAR(preview.midY(), frame.midY(), 0.5);
    }
}

TEST_F(PreviewSave, OpeningAFileThatIsNoImageOpensNothing) {
    AppDelegate& app = start();
    const QString pending = openCapture(app);
    const QString notImage = dir.filePath("notes.png");
    QFile file(notImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    app.frame().flash("before");

    const testsupport::Fifo fifo(dir.filePath("pipe.png"));
    ASSERT_TRUE(fifo.made());

    app.preview().openFileInPreview(notImage);
    app.preview().openFileInPreview(dir.filePath("gone.png"));
    app.preview().openFileInPreview(fifo.path()); // at once, without waiting for a writer
    EXPECT_EQ(app.preview().pendingMockupURL, pending);
    EXPECT_TRUE(QFile::exists(pending));
    EXPECT_FALSE(app.lastCapture().lastOutputURL);
    EXPECT_EQ(label(), "before");
}

} // namespace
