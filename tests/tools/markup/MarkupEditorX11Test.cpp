// The markup editor on a real X server (Xvfb + openbox): a real drag draws an arrow,
// Return writes the edited copy, and Return in an open pop-up list only picks the item.
#include "tools/markup/MarkupEditorController.h"

#include "fakes/FeatureFixture.h"
#include "platform/ImageFile.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupEditorWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_TRUE(testsupport::xdotoolSucceeds(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
}

using MarkupEditorX11 = FeatureFixture;

TEST_F(MarkupEditorX11, ADragDrawsAnArrowAndReturnWritesTheCopy) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    ASSERT_TRUE(picture.save(dir.filePath("shot.png")));

    whileWarning = [] { ADD_FAILURE() << "an alert"; };
    MarkupEditorController controller(context());
    controller.openMarkupEditor(dir.filePath("shot.png"));
    MarkupEditorWindow* editor = controller.markupEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    // Placed by the window manager, which has put its frame around the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->frameGeometry() != editor->geometry(); }));

    // The picture fills the canvas's height: 832 x 624 from x = 34, 2.08 points a pixel.
    // From picture (50, 60) to (350, 60), y up: canvas rows 624 - 124.8.
    MarkupCanvasView* canvas = editor->canvas();
    const QPoint from = canvas->mapToGlobal(QPoint(34 + 104, 499));
    const QPoint to = canvas->mapToGlobal(QPoint(34 + 728, 499));
    xdotool(testsupport::pointerTo(from) + QStringList{"mousedown", "1"});
    xdotool(testsupport::pointerTo((from + to) / 2));
    xdotool(testsupport::pointerTo(to) + QStringList{"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->shapes().size() == 1; }));
    const auto& arrow = std::get<ArrowShape>(canvas->shapes()[0]);
    EXPECT_NEAR(arrow.from.x(), 50, 0.5);
    EXPECT_NEAR(arrow.from.y(), 60, 0.5);
    EXPECT_NEAR(arrow.to.x(), 350, 0.5);

    xdotool({"key", "Return"});
    const QString edited = dir.filePath("shot-edited.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(edited); }));
    const std::optional<QImage> saved = readImageFile(edited);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixel(200, 300 - 60), qRgb(235, 51, 41));
    EXPECT_EQ(saved->pixel(200, 100), qRgb(90, 90, 90));
    EXPECT_EQ(lastCapture.lastOutputURL, edited);
    EXPECT_EQ(frame.flashes, QStringList{"Edited copy saved & copied ✓"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.markupEditor(); }));
}

TEST_F(MarkupEditorX11, ReturnInTheOpenToolListPicksTheTool) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    ASSERT_TRUE(picture.save(dir.filePath("list.png")));
    MarkupEditorController controller(context());
    controller.openMarkupEditor(dir.filePath("list.png"));
    MarkupEditorWindow* editor = controller.markupEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));

    QComboBox* tools = editor->toolPopup();
    // Opened from the keyboard: a click's release, late under load, could pick an item.
    tools->setFocus();
    xdotool({"key", "space"});
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    xdotool({"key", "Down"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    // Done, had it been pressed, has closed the editor by the time the list is gone.
    ASSERT_EQ(controller.markupEditor(), editor) << "Return in the list pressed Done";
    EXPECT_EQ(tools->currentText(), "Text");
    EXPECT_EQ(editor->canvas()->tool, MarkupTool::text);
    EXPECT_FALSE(QFile::exists(dir.filePath("list-edited.png")));
}

} // namespace
