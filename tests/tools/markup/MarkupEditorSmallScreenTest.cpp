// The markup editor on an offscreen screen of 800 x 600 points, too small
// for its 900 x 700: the window takes the screen, the text field narrows so that the
// controls after it keep to the right edge, and the canvas below them gives way.
#include "tools/markup/MarkupEditorController.h"

#include "fakes/FeatureFixture.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupEditorWindow.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Before the application object exists.
const bool smallScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return false;
    return qputenv("QT_QPA_PLATFORM",
                   "offscreen:configfile=" CASELUME_SOURCE_DIR "/tests/tools/markup/offscreen-small.json");
}();

using MarkupEditorSmallScreen = FeatureFixture;

TEST_F(MarkupEditorSmallScreen, TheControlsKeepToTheEdgesAndTheCanvasGivesWay) {
    ASSERT_TRUE(smallScreen);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(800, 600));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    ASSERT_TRUE(picture.save(dir.filePath("shot.png")));
    MarkupEditorController controller(context());
    controller.openMarkupEditor(dir.filePath("shot.png"));
    MarkupEditorWindow* editor = controller.markupEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));

    EXPECT_EQ(editor->size(), QSize(800, 600));
    EXPECT_EQ(editor->geometry(), available) << "the whole screen, none of it off";
    EXPECT_EQ(editor->toolPopup()->geometry(), QRect(16, 14, 124, 26));
    EXPECT_EQ(editor->textField()->geometry(), QRect(260, 14, 90, 26));
    EXPECT_EQ(editor->fontPopup()->geometry(), QRect(358, 14, 104, 26));
    EXPECT_EQ(editor->sizePopup()->geometry(), QRect(470, 14, 68, 26));
    const std::pair<const char*, QRect> buttons[] = {{"Undo", QRect(550, 14, 68, 26)},
                                                     {"Cancel", QRect(626, 14, 76, 26)},
                                                     {"Done", QRect(710, 14, 82, 26)}};
    for (const auto& [text, geometry] : buttons) {
        QPushButton* found = nullptr;
        for (QPushButton* button : editor->findChildren<QPushButton*>())
            if (button->text() == QLatin1String(text)) found = button;
        ASSERT_TRUE(found) << text;
        EXPECT_EQ(found->geometry(), geometry) << text;
    }
    EXPECT_EQ(editor->hintLabel()->geometry(), QRect(16, 50, 768, 18));
    // The picture fitted into what is left below the controls: 524 points high.
    MarkupCanvasView* canvas = editor->canvas();
    EXPECT_EQ(canvas->geometry(), QRect(0, 76, 800, 524));
    EXPECT_NEAR(canvas->imageDisplayRect().height(), 524, 0.01);
    EXPECT_NEAR(canvas->imageDisplayRect().width(), 524 * 4.0 / 3, 0.01);
}

} // namespace
