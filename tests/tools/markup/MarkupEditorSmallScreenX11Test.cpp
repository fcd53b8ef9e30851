// The markup editor on a screen too small for its 900 x 700 points: at scale 2 the
// 1920 x 1080 Xvfb screen is 960 x 540 points. The canvas gives way; the window with its
// title bar and Undo, Cancel and Done stay on the screen.
#include "tools/markup/MarkupEditorController.h"

#include "fakes/FeatureFixture.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupEditorWindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Before the application object exists, so that every screen is scaled by 2.
const bool scaledByTwo = qputenv("QT_SCALE_FACTOR", "2");

using MarkupEditorSmallScreenX11 = FeatureFixture;

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

TEST_F(MarkupEditorSmallScreenX11, TheWindowAndItsButtonsStayOnTheScreen) {
    ASSERT_TRUE(scaledByTwo);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    const QRect available = screen->availableGeometry();

    QImage picture(1179, 2556, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    ASSERT_TRUE(picture.save(dir.filePath("tall.png")));
    MarkupEditorController controller(context());
    controller.openMarkupEditor(dir.filePath("tall.png"));
    MarkupEditorWindow* editor = controller.markupEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));

    // The window manager's frame, title bar included, once it has decorated the window and
    // the window is where it stays.
    const bool framed = QTest::qWaitFor([&] {
        return editor->frameGeometry() != editor->geometry() && available.contains(editor->frameGeometry());
    });
    EXPECT_TRUE(framed) << "frame " << describe(editor->frameGeometry()).toStdString() << " on "
                        << describe(available).toStdString();
    for (const char* name : {"Undo", "Cancel", "Done"}) {
        QPushButton* button = nullptr;
        for (QPushButton* candidate : editor->findChildren<QPushButton*>())
            if (candidate->text() == QLatin1String(name)) button = candidate;
        ASSERT_TRUE(button) << name;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(available.contains(onScreen)) << name << " at " << describe(onScreen).toStdString();
        EXPECT_TRUE(editor->rect().contains(QRect(button->pos(), button->size()))) << name;
    }
    MarkupCanvasView* canvas = editor->canvas();
    EXPECT_LT(canvas->height(), 624) << "the canvas gives way";
    EXPECT_EQ(canvas->geometry().bottom(), editor->rect().bottom());
    const QRectF shown = canvas->imageDisplayRect();
    EXPECT_LE(shown.height(), canvas->height() + 0.5) << "the whole picture is shown, smaller";
}

} // namespace
