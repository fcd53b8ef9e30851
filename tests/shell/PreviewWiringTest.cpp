// The preview as the application wires it: its style pop-ups drive the live style
// through the bar's style controls, and launching sweeps the pending files a quit or
// crash left behind.
#include "capture/PreviewTestImages.h"
#include "capture/PreviewWindow.h"
#include "core/OutputNames.h"
#include "platform/ImageFile.h"
#include "platform/TempFolder.h"
#include "shell/ShellFixture.h"
#include "style/MockupPipeline.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>

namespace {

// Runs the controller on a private temporary folder that already holds a raw source. The base
// fixture redirects the runtime directory before these members are built, and `source` needs
// `temp`, so their order matters. Tests call start() themselves, which lets them prepare files and
// settings first.
class PreviewShell : public ShellFixture {
  protected:
    QString temp = *privateTempFolder();
    QString source = writeRawSource(temp);

    void SetUp() override {
        // The members are built before SetUp, so a failure recorded there stops the test here.
        ASSERT_FALSE(HasFailure()) << "no raw source to open";
        settings.setBoolean("askWhereToSave", false);
        settings.setText("lastSaveDirectory", dir.filePath("Saved"));
    }

    void TearDown() override {
        // The controller goes while the fixture's fakes and folder still exist. No event loop runs
        // afterwards, so objects waiting on deleteLater() have to be flushed by hand.
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens a restylable preview on a pending mockup of the source, as a capture with
    // auto-copy on does.
    QString openCapture(AppDelegate& app) {
        // The pending file, the preview's image and the clipboard all start from the same
        // rendering in the live style, so a later difference can only come from a restyle. The
        // path is returned so that the test can read the file again.
        const QString pending = *temporaryFilePath("mockup-pending-");
        createPhoneMockup(source, pending, app.frame().style());
        const QImage image = *readImageFile(pending);
        QApplication::clipboard()->setImage(image);
        app.preview().showCapturePreview(
            {.image = image,
             .sourceURL = source,
             .pendingMockupURL = pending,
             .pendingFileName = "iPhone Mockup " + outputDateStamp(QDateTime::currentDateTime()) + ".png",
             .imageOnClipboard = true});
        return pending;
    }
};

TEST_F(PreviewShell, RestyleFromAPopupRerendersFromTheSourceAndSavesTheStyle) {
    AppDelegate& app = start();
    const QString pending = openCapture(app);
    ASSERT_TRUE(app.preview().previewBackdropPopup() && app.preview().previewCanvasPopup() &&
                app.preview().previewFramePopup());
    EXPECT_EQ(app.preview().previewCanvasPopup()->currentData().toInt(),
              rawValue(app.frame().style().canvas));

    QComboBox* popup = app.preview().previewBackdropPopup();
    popup->setCurrentIndex(popup->findData(rawValue(Backdrop::ocean)));
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so the test emits it.
    emit popup->activated(popup->currentIndex());
    QComboBox* canvas = app.preview().previewCanvasPopup();
    canvas->setCurrentIndex(canvas->findData(rawValue(CanvasSize::square)));
    emit canvas->activated(canvas->currentIndex());

    // Reads the style back from the settings rather than from the live frame, which shows that
    // both choices were stored and the second did not undo the first.
    EXPECT_EQ(StyleConfig::load(app.settings()).backdrop, Backdrop::ocean);
    EXPECT_EQ(StyleConfig::load(app.settings()).canvas, CanvasSize::square);
    EXPECT_EQ(app.frame().styleControls().backdropPopup->currentData().toInt(), rawValue(Backdrop::ocean));
    // The label names only the latest change, the canvas.
    EXPECT_EQ(label(), "Canvas: " + title(CanvasSize::square));

    // Rendered afresh from the raw source with both choices applied; the file at the same pending
    // path, the view and the clipboard must all match it pixel for pixel.
    const QImage expected = rendered(source, app.frame().style());
    EXPECT_EQ(fileImage(pending), expected);
    auto* view = qobject_cast<PreviewImageView*>(app.preview().previewImageView());
    ASSERT_TRUE(view);
    // QImage equality also compares the pixel format, hence the conversion.
    EXPECT_EQ(view->image().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(app.preview().previewWindow()->size(), QSize(560, 692));
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(PreviewShell, LaunchSweepDeletesOnlyPendingFilesAndKeptRawSources) {
    // The sweep goes by file name: other mockup files survive, while a kept last source goes along
    // with the pending ones.
    const QStringList stale = {"mockup-pending-A.png", "mockup-pending-B.png", "mockup-last-source-E.png"};
    const QStringList kept = {"raw-source-TEST.png", "mockup-final-C.png", "mockup-capture-D.png",
                              "notes.txt"};
    for (const QString& name : stale + kept) {
        QFile file(temp + "/" + name);
        // Opening for writing would empty a file that already exists, so such a file is left as it
        // is.
        if (!file.exists()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // The files must be in place before this call, since launching does the sweep.
    start();
    QStringList left = QDir(temp).entryList(QDir::Files, QDir::Name);
    QStringList expected = kept;
    expected.sort();
    // Compares the whole folder, so a file wrongly deleted, missed by the sweep or newly left
    // behind fails alike. Both lists are sorted by name first.
    EXPECT_EQ(left, expected);
}

} // namespace
