// The markup editor on the main road, on a real X server (Xvfb + openbox): a real grab
// by the helper, saved from the preview, then the bare key E opens the editor on it, a
// real drag draws an arrow and Return writes the edited copy, which becomes the last
// capture.
#include "TestSupport.h"
#include "e2e/RealRoadFixture.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeSound.h"
#include "fakes/FakeTextRecognizer.h"
#include "platform/ImageFile.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupEditorWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_TRUE(testsupport::xdotoolSucceeds(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
}

class ToolsRoadX11 : public RealRoadFixture {
  protected:
    AppDelegate& start() { return RealRoadFixture::start(std::make_unique<FakeTextRecognizer>(), 1); }
};

TEST_F(ToolsRoadX11, EAfterARealCaptureOpensTheEditorAndDoneMakesTheEditedCopyTheLastCapture) {
    AppDelegate& app = start();
    QTest::qWait(300);

    // Capture, then Return on the preview saves it: the saved mockup is the last capture.
    app.captureRoad().capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 20000));
    ASSERT_TRUE(warnings.empty()) << warnings.front().second.toStdString();
    ASSERT_TRUE(app.preview().previewWindow()) << app.frame().sizeLabel()->text().toStdString();
    app.preview().previewWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.preview().previewWindow()));
    xdotool({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.preview().previewWindow(); }, 5000));
    ASSERT_TRUE(app.lastCapture().lastOutputURL);
    const QString saved = *app.lastCapture().lastOutputURL;
    ASSERT_TRUE(QFileInfo::exists(saved));

    // The bare E, typed while the frame is the active window, opens the editor on it.
    app.frame().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.frame().window()));
    xdotool({"key", "e"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app.markupEditorController().markupEditor() != nullptr; }, 5000));
    MarkupEditorWindow* editor = app.markupEditorController().markupEditor();
    EXPECT_EQ(editor->sourcePath(), QFileInfo(saved).absoluteFilePath());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    // Placed by the window manager, which has put its frame around the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->frameGeometry() != editor->geometry(); }));

    // A horizontal drag across the middle of the canvas, inside the fitted picture.
    MarkupCanvasView* canvas = editor->canvas();
    const QPoint centre = canvas->rect().center();
    const QPoint from = canvas->mapToGlobal(centre - QPoint(60, 0));
    const QPoint to = canvas->mapToGlobal(centre + QPoint(60, 0));
    xdotool(testsupport::pointerTo(from) + QStringList{"mousedown", "1"});
    xdotool(testsupport::pointerTo(centre + canvas->mapToGlobal(QPoint(0, 0))));
    xdotool(testsupport::pointerTo(to) + QStringList{"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->shapes().size() == 1; }));
    ASSERT_TRUE(std::holds_alternative<ArrowShape>(canvas->shapes()[0]));
    const auto& arrow = std::get<ArrowShape>(canvas->shapes()[0]);
    EXPECT_LT(arrow.from.x(), arrow.to.x());

    // Return is Done: the "-edited" copy beside the capture, the new last capture.
    xdotool({"key", "Return"});
    const QString edited = QFileInfo(saved).absoluteDir().filePath(QFileInfo(saved).completeBaseName() +
                                                                   QStringLiteral("-edited.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(edited); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.markupEditorController().markupEditor(); }));
    EXPECT_EQ(app.lastCapture().lastOutputURL, edited);
    const std::optional<QImage> written = readImageFile(edited);
    const std::optional<QImage> original = readImageFile(saved);
    ASSERT_TRUE(written && original);
    EXPECT_EQ(written->size(), original->size());
    EXPECT_NE(written->convertToFormat(QImage::Format_ARGB32),
              original->convertToFormat(QImage::Format_ARGB32))
        << "the arrow is drawn into the copy";
    EXPECT_TRUE(warnings.empty());
}

} // namespace
