// The image tools as the controller runs them: their menu rows reach the tools, the bar's
// swatch opens the colour sampler, and the tools' results land in the last capture, the
// history and the live style. Offscreen, with a recogniser that reads what it is told.
#include "core/CaptureRecords.h"
#include "platform/ImageFile.h"
#include "shell/ShellFixture.h"
#include "tools/backdrop/AutoBackdrop.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupEditorWindow.h"
#include "tools/markup/MarkupSave.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QClipboard>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace {

class ImageToolsWiring : public ShellFixture {
  protected:
    // A saved capture in the output folder, made the last capture.
    QString saveCapture(const QString& name, const QColor& fill = QColor(240, 240, 240)) {
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(fill);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        delegate->lastCapture().lastOutputURL = path;
        return path;
    }

    void trigger(MenuRow row) {
        const MenuCommand* command = delegate->commandTable().command(row);
        ASSERT_TRUE(command && command->handler);
        command->handler(nullptr);
    }

    bool flashed(const QString& message) {
        return QTest::qWaitFor([&] { return label() == message; }, 5000);
    }
};

// Each row with no last capture: the tool it reaches answers with its own message.
TEST_F(ImageToolsWiring, EachRowReachesItsToolWhichSaysThereIsNoCapture) {
    start();
    struct Case {
        MenuRow row;
        QString message;
    };
    const std::vector<Case> cases = {
        {MenuRow::editLastCapture, NO_CAPTURE_TO_EDIT_MESSAGE},
        {MenuRow::grabTextFromLastCapture, redactionText::READ_NOTHING},
        {MenuRow::autoRedactLastCapture, redactionText::REDACT_NOTHING},
        {MenuRow::autoBlurFacesInLastCapture, redactionText::BLUR_NOTHING},
        {MenuRow::autoBackdropFromLastCapture, NOTHING_TO_SAMPLE_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        trigger(c.row);
        EXPECT_TRUE(flashed(c.message)) << label().toStdString();
    }
    // The open row shows the platform's open panel, here cancelled.
    trigger(MenuRow::openImageInEditor);
    EXPECT_EQ(panels.panelTitles, QStringList{"Open Image in Editor"});
    EXPECT_FALSE(delegate->markupEditorController().markupEditor());
}

TEST_F(ImageToolsWiring, TheKeyEOpensTheEditorOnTheLastCaptureAndDoneMakesTheEditedCopyTheLastCapture) {
    AppDelegate& app = start();
    const QString capture = saveCapture(QStringLiteral("shot.png"));
    QAction* edit = menuItem(QStringLiteral("Edit Last Capture…"));
    ASSERT_TRUE(edit && edit->isEnabled());
    EXPECT_EQ(edit->shortcut(), QKeySequence(Qt::Key_E));
    edit->trigger();
    MarkupEditorWindow* editor = app.markupEditorController().markupEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->sourcePath(), QFileInfo(capture).absoluteFilePath());
    // A second opening brings the same editor forward.
    app.markupEditorController().openMarkupEditor(dir.filePath(QStringLiteral("other.png")));
    EXPECT_EQ(app.markupEditorController().markupEditor(), editor);

    editor->doneEditing();
    const QString edited = dir.filePath(QStringLiteral("shot-edited.png"));
    EXPECT_TRUE(QFileInfo::exists(edited));
    EXPECT_EQ(app.lastCapture().lastOutputURL, edited);
    EXPECT_TRUE(label().startsWith(QStringLiteral("Edited copy saved")));
    // The edited copy is not a capture of its own.
    EXPECT_TRUE(captureHistory(app.settings()).empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.markupEditorController().markupEditor(); }));
}

TEST_F(ImageToolsWiring, OpenImageInEditorOpensThePanelsChoice) {
    AppDelegate& app = start();
    const QString picture = saveCapture(QStringLiteral("picked.png"));
    panels.chosenFiles.push_back({picture});
    menuItem(QStringLiteral("Open Image in Editor…"))->trigger();
    // The editor takes one picture, so the panel lets the user pick only one.
    EXPECT_EQ(panels.panelKinds, std::vector{PanelsScript::Kind::oneFile});
    ASSERT_TRUE(app.markupEditorController().markupEditor());
    EXPECT_EQ(app.markupEditorController().markupEditor()->sourcePath(),
              QFileInfo(picture).absoluteFilePath());
    app.markupEditorController().markupEditor()->cancelEditing();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.markupEditorController().markupEditor(); }));
}

TEST_F(ImageToolsWiring, AutoRedactWritesTheRedactedCopyMakesItTheLastCaptureAndRecordsIt) {
    AppDelegate& app = start();
    recognizer->setLines({QStringLiteral("Settings"), QStringLiteral("mail jane.doe@example.com today")});
    saveCapture(QStringLiteral("mail.png"));
    menuItem(QStringLiteral("Auto-Redact Last Capture…"))->trigger();
    const QString redacted = dir.filePath(QStringLiteral("mail-redacted.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.lastCapture().lastOutputURL == redacted; }, 10000))
        << label().toStdString();
    const std::optional<QImage> written = readImageFile(redacted);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), QSize(300, 200));
    const std::vector<CaptureRecord> history = captureHistory(app.settings());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().path, redacted);
    EXPECT_GE(recognizer->calls(), 1);
}

TEST_F(ImageToolsWiring, GrabTextPutsTheRecognisedLinesOnTheClipboard) {
    start();
    recognizer->setLines({QStringLiteral("first line"), QStringLiteral("second line")});
    saveCapture(QStringLiteral("text.png"));
    menuItem(QStringLiteral("Grab Text from Last Capture…"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recognizer->calls() > 0 && label() != QString(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::clipboard()->text() == QStringLiteral("first line\nsecond line"); }, 5000));
    // On the text index's pool, whose bound on the engines holds for both.
    ASSERT_EQ(recognizer->reads().size(), 1u);
    EXPECT_EQ(recognizer->reads().front().thread, TextRecognitionPool::THREAD_NAME);
}

TEST_F(ImageToolsWiring, TheIndexRebuildReadsOnTheSamePoolAsGrabText) {
    AppDelegate& app = start();
    recognizer->setLines({QStringLiteral("rebuilt")});
    const QString capture = saveCapture(QStringLiteral("history.png"));
    app.captureRecords().recordHistory(capture);
    menuItem(QStringLiteral("Rebuild Text Index…"))->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().value(capture) == "rebuilt"; }, 10000));
    ASSERT_EQ(recognizer->reads().size(), 1u);
    EXPECT_EQ(recognizer->reads().front().thread, TextRecognitionPool::THREAD_NAME);
    EXPECT_EQ(recognizer->reads().front().settings, TEXT_INDEX_READING);
}

TEST_F(ImageToolsWiring, FaceBlurRunsOnThePlatformsDetector) {
    AppDelegate& app = start();
    faceDetector->setFaces({QRect(100, 50, 80, 80)});
    saveCapture(QStringLiteral("face.png"));
    app.redactionTools().faceBlur().autoBlurFacesInLastCapture();
    const QString blurred = dir.filePath(QStringLiteral("face-faces-blurred.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.lastCapture().lastOutputURL == blurred; }, 10000))
        << label().toStdString();
    EXPECT_EQ(faceDetector->calls(), 1);
}

TEST_F(ImageToolsWiring, AutoBackdropMakesTheContrastColourTheCustomBackdrop) {
    AppDelegate& app = start();
    saveCapture(QStringLiteral("dark.png"), QColor(0x20, 0x20, 0x20));
    menuItem(QStringLiteral("Auto Backdrop from Last Capture"))->trigger();
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::custom);
    EXPECT_TRUE(label().startsWith(QStringLiteral("Auto backdrop #")));
    // The style is stored and the bar's swatch shows it.
    EXPECT_EQ(StyleConfig::load(app.settings()).backdrop, Backdrop::custom);
    EXPECT_TRUE(app.frame().backdropSwatch()->isVisibleTo(app.frame().window()));
}

TEST_F(ImageToolsWiring, TheBarsSwatchAndTheMenuRowOpenTheColourSampler) {
    AppDelegate& app = start();
    ASSERT_TRUE(app.frame().backdropSwatch()->isEnabled());
    app.frame().backdropSwatch()->click();
    EXPECT_TRUE(app.backdropColorTools().colorSampler());
    // A second request while it is up changes nothing; a cancel closes it.
    menuItem(QStringLiteral("Pick Color from Screen…"))->trigger();
    app.backdropColorTools().colorSamplerFinished(std::nullopt);
    EXPECT_FALSE(app.backdropColorTools().colorSampler());
    EXPECT_EQ(label(), COLOR_PICK_CANCELLED_MESSAGE);
    menuItem(QStringLiteral("Pick Color from Screen…"))->trigger();
    EXPECT_TRUE(app.backdropColorTools().colorSampler());
}

} // namespace
