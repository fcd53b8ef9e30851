// The markup editor on Qt's offscreen platform: its window, its controls, Done and the
// openers, with the panels and alerts stood in for.
#include "tools/markup/MarkupEditorController.h"

#include "fakes/FeatureFixture.h"
#include "platform/ImageFile.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupEditorWindow.h"
#include "tools/markup/MarkupFlatten.h"
#include "tools/markup/MarkupSave.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Before the application object exists: the offscreen platform's own screen (800 x 600)
// has no room for the full 900 x 700 editor these tests lay out.
const bool fullHdScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return false;
    return qputenv("QT_QPA_PLATFORM",
                   "offscreen:configfile=" CASELUME_SOURCE_DIR "/tests/tools/markup/offscreen-full-hd.json");
}();

class MarkupEditorTest : public FeatureFixture {
  protected:
    std::unique_ptr<MarkupEditorController> controller;
    int menuKeyPresses = 0;

    void SetUp() override { controller = std::make_unique<MarkupEditorController>(context()); }

    void TearDown() override { controller.reset(); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A grey picture with a light square at its centre.
    QString picture(const QString& name, QSize size = {400, 300}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(90, 90, 90));
        for (int y = size.height() / 3; y < 2 * size.height() / 3; ++y)
            for (int x = size.width() / 3; x < 2 * size.width() / 3; ++x)
                image.setPixel(x, y, qRgb(200, 200, 200));
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }

    MarkupEditorWindow* openEditor(const QString& file) {
        const size_t given = menuKeys.windows.size();
        controller->openMarkupEditor(file);
        MarkupEditorWindow* editor = controller->markupEditor();
        if (editor) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        }
        if (menuKeys.windows.size() > given) giveMenuKeyE(menuKeys.windows.back());
        return editor;
    }

    // The application's bare E key, as the menu's keys give it to a window.
    void giveMenuKeyE(QWidget* window) {
        auto* edit = new QAction(window);
        edit->setShortcut(Qt::Key_E);
        QObject::connect(edit, &QAction::triggered, [this] { ++menuKeyPresses; });
        window->addAction(edit);
    }

    // The panel's answer to the next save panel.
    void answerSavePanel(const QString& file) { panels.savedFiles.push_back(file); }

    // A drag on the canvas between two points of its widget (Qt coordinates).
    static void drag(MarkupCanvasView* canvas, QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }

    static QPushButton* button(QWidget* editor, const QString& text) {
        for (QPushButton* b : editor->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
};

TEST(MarkupEditorSize, TheCanvasAndTheTextFieldGiveWayOnASmallScreen) {
    const struct {
        const char* name;
        QSize room;
        QSize size;
    } rows[] = {
        {"no screen", QSize(), QSize(900, 700)},
        {"1920 x 1080 under a 40-point title bar", QSize(1912, 996), QSize(900, 700)},
        {"just room", QSize(900, 700), QSize(900, 700)},
        {"1366 x 768 with a panel", QSize(1358, 700), QSize(900, 700)},
        {"1920 x 1080 at scale 2", QSize(952, 496), QSize(900, 496)},
        {"1280 x 720 at scale 1.5", QSize(845, 436), QSize(845, 436)},
        {"too narrow for the control row", QSize(632, 316), QSize(790, 316)},
        {"too low for the least canvas", QSize(1000, 150), QSize(900, 196)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(markupEditorSize(row.room), row.size) << row.name;
}

TEST_F(MarkupEditorTest, OpensWithItsTitleControlsAndHint) {
    MarkupEditorWindow* editor = openEditor(picture("Shot 1.png", {1179, 2556}));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Markup — Shot 1.png");
    EXPECT_EQ(editor->size(), QSize(900, 700));
    EXPECT_EQ(editor->outputPath(), path("Shot 1-edited.png"));
    EXPECT_EQ(editor->canvas()->geometry(), QRect(0, 76, 900, 624));
    EXPECT_EQ(editor->canvas()->imagePixelSize(), QSizeF(1179, 2556));
    EXPECT_EQ(editor->hintLabel()->geometry(), QRect(16, 50, 868, 18));
    EXPECT_EQ(editor->hintLabel()->text(), "Arrow: drag on the picture to draw a pointing arrow.");
    EXPECT_EQ(editor->toolPopup()->geometry(), QRect(16, 14, 124, 26));
    EXPECT_EQ(editor->textField()->placeholderText(), "Type words, then click the picture…");
    EXPECT_EQ(editor->fontPopup()->toolTip(), "Label font");
    EXPECT_EQ(editor->sizePopup()->toolTip(), "Label size");

    auto items = [](QComboBox* popup) {
        QStringList titles;
        for (int i = 0; i < popup->count(); ++i)
            titles << popup->itemText(i) + "=" + popup->itemData(i).toString();
        return titles;
    };
    EXPECT_EQ(items(editor->toolPopup()),
              QStringList({"Arrow=0", "Text=1", "Blur=2", "Highlight=3", "Spotlight=4"}));
    EXPECT_EQ(items(editor->sizePopup()), QStringList({"S=0", "M=1", "L=2", "XL=3"}));
    EXPECT_EQ(editor->toolPopup()->currentText(), "Arrow");
    EXPECT_EQ(editor->colorPopup()->currentText(), "Red");
    EXPECT_EQ(editor->fontPopup()->currentText(), "Bold");
    EXPECT_EQ(editor->sizePopup()->currentText(), "M");
    for (const char* name : {"Undo", "Cancel", "Done"})
        EXPECT_TRUE(button(editor, name)) << name;

    const std::pair<int, const char*> hints[] = {
        {2, "Blur: drag a box over anything private — it is scrambled in the saved file."},
        {3, "Highlight: drag a box to lay a see-through color patch."},
        {4, "Spotlight: drag a box — everything outside it dims."},
    };
    for (const auto& [index, hint] : hints) {
        editor->toolPopup()->setCurrentIndex(index);
        EXPECT_EQ(editor->hintLabel()->text(), hint);
    }
}

TEST_F(MarkupEditorTest, TypingSwitchesToTextAndAClickStampsTheWords) {
    MarkupEditorWindow* editor = openEditor(picture("a.png"));
    ASSERT_TRUE(editor);
    editor->showEditor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->textField()->setFocus();
    // Through the window, so the menu's bare E competes for the key as in the app.
    for (char key : std::string(" see here "))
        QTest::keyClick(editor->windowHandle(), key);
    EXPECT_EQ(editor->textField()->text(), " see here ");
    EXPECT_EQ(menuKeyPresses, 0) << "typing an e ran the menu's E";
    EXPECT_EQ(editor->canvas()->tool, MarkupTool::text);
    EXPECT_EQ(editor->toolPopup()->currentText(), "Text");
    EXPECT_EQ(editor->hintLabel()->text(),
              "Text: type in the box, pick a font and size, then click the picture to stamp your words.");

    editor->colorPopup()->setCurrentIndex(1);
    editor->sizePopup()->setCurrentIndex(3);
    // The 400 x 300 picture fills the canvas's height: 832 x 624 from x = 34. The
    // click at widget (450, 312) is its centre.
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(450, 312));
    ASSERT_EQ(editor->canvas()->shapes().size(), 1u);
    const auto& stamp = std::get<TextShape>(editor->canvas()->shapes()[0]);
    EXPECT_EQ(stamp.string, "see here");
    EXPECT_NEAR(stamp.point.x(), 200, 0.5);
    EXPECT_NEAR(stamp.point.y(), 150, 0.5);
    EXPECT_EQ(stamp.color, MarkupColor::yellow);
    EXPECT_EQ(stamp.size, MarkupTextSize::huge);
    EXPECT_EQ(editor->textField()->text(), " see here ") << "the words stay for another stamp";

    // A blank field stamps nothing; the dark margin takes no clicks.
    editor->textField()->setText("   ");
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(450, 312));
    editor->textField()->setText("x");
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(10, 312));
    EXPECT_EQ(editor->canvas()->shapes().size(), 1u);

    // Choosing Text in the pop-up puts the keyboard in the field.
    editor->toolPopup()->setCurrentIndex(0);
    editor->toolPopup()->setFocus();
    editor->toolPopup()->setCurrentIndex(1);
    EXPECT_TRUE(editor->textField()->hasFocus());
}

TEST_F(MarkupEditorTest, DragsUndoAndCancel) {
    const QString file = picture("b.png");
    MarkupEditorWindow* editor = openEditor(file);
    ASSERT_TRUE(editor);
    MarkupCanvasView* canvas = editor->canvas();
    drag(canvas, {100, 100}, {300, 200});
    // A box under 4 picture pixels wide goes at mouse-up.
    editor->toolPopup()->setCurrentIndex(2);
    drag(canvas, {400, 300}, {404, 320});
    // A drag that starts on the margin does nothing.
    drag(canvas, {10, 100}, {300, 200});
    // A drag leaving the picture keeps its last point on it.
    drag(canvas, {500, 300}, {880, 400});
    ASSERT_EQ(canvas->shapes().size(), 2u);
    const auto& arrow = std::get<ArrowShape>(canvas->shapes()[0]);
    // Widget (100, 100) is view (100, 524), picture ((100 - 34) / 2.08, 524 / 2.08).
    EXPECT_NEAR(arrow.from.x(), 66 / 2.08, 1e-6);
    EXPECT_NEAR(arrow.from.y(), 524 / 2.08, 1e-6);
    const auto& blur = std::get<BlurShape>(canvas->shapes()[1]);
    EXPECT_NEAR(blur.rect.right(), (690 - 34) / 2.08, 1e-6)
        << "the move to (690, 350) was the last on the picture";

    QPushButton* undo = button(editor, "Undo");
    QTest::mouseClick(undo, Qt::LeftButton);
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(canvas->shapes().empty());
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(canvas->shapes().empty());

    drag(canvas, {100, 100}, {300, 200});
    QTest::mouseClick(button(editor, "Cancel"), Qt::LeftButton);
    EXPECT_FALSE(controller->markupEditor());
    EXPECT_FALSE(QFile::exists(path("b-edited.png")));
    EXPECT_TRUE(frame.flashes.isEmpty());
    EXPECT_FALSE(lastCapture.lastOutputURL);
    // The next editor may open.
    EXPECT_TRUE(openEditor(file));
}

TEST_F(MarkupEditorTest, DoneOnReturnWritesCopiesAndMakesItTheLastCapture) {
    MarkupEditorWindow* editor = openEditor(picture("c.jpeg.png"));
    ASSERT_TRUE(editor);
    QGuiApplication::clipboard()->clear();
    editor->showEditor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    // A horizontal arrow across the picture's lower part (picture y = 60).
    const int row = 624 - int(60 * 2.08);
    drag(editor->canvas(), {34 + 21, row}, {34 + 790, row});
    QTest::keyClick(editor->windowHandle(), Qt::Key_Return);

    const QString edited = path("c.jpeg-edited.png");
    ASSERT_TRUE(QFile::exists(edited));
    const std::optional<QImage> saved = readImageFile(edited);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), QSize(400, 300));
    EXPECT_EQ(saved->pixel(200, 300 - 60), qRgb(235, 51, 41));
    EXPECT_EQ(saved->pixel(200, 100), qRgb(200, 200, 200));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(400, 300));
    EXPECT_EQ(lastCapture.lastOutputURL, edited);
    EXPECT_EQ(frame.flashes, QStringList{"Edited copy saved & copied ✓"});
    EXPECT_FALSE(controller->markupEditor());

    // Done again, with no shapes, replaces the copy with the plain picture.
    editor = openEditor(path("c.jpeg.png"));
    ASSERT_TRUE(editor);
    QTest::mouseClick(button(editor, "Done"), Qt::LeftButton);
    EXPECT_EQ(readImageFile(edited)->pixel(200, 300 - 60), qRgb(90, 90, 90));
    EXPECT_EQ(frame.flashes.size(), 2);
}

TEST_F(MarkupEditorTest, ReturnInAnOpenPopUpListPicksTheItemAndLeavesDoneAlone) {
    MarkupEditorWindow* editor = openEditor(picture("p.png"));
    ASSERT_TRUE(editor);
    editor->showEditor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    const struct {
        QComboBox* popup;
        Qt::Key key;
        const char* picked;
    } rows[] = {
        {editor->toolPopup(), Qt::Key_Return, "Text"},
        {editor->colorPopup(), Qt::Key_Enter, "Yellow"},
    };
    for (const auto& row : rows) {
        row.popup->setFocus();
        row.popup->showPopup();
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_TRUE(list) << row.picked;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        // Through the editor's window, which hands the keys to the open list.
        QTest::keyClick(editor->windowHandle(), Qt::Key_Down);
        QTest::keyClick(editor->windowHandle(), row.key);

        ASSERT_EQ(controller->markupEditor(), editor) << row.picked << ": the key pressed Done";
        EXPECT_FALSE(QFile::exists(path("p-edited.png")));
        EXPECT_FALSE(QApplication::activePopupWidget());
        EXPECT_EQ(row.popup->currentText(), row.picked);
    }
    EXPECT_EQ(editor->canvas()->tool, MarkupTool::text);
    EXPECT_EQ(editor->canvas()->color, MarkupColor::yellow);

    // With the lists closed, Return is Done's again.
    QTest::keyClick(editor->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(path("p-edited.png")));
    EXPECT_FALSE(controller->markupEditor());
}

// The font pop-up, as the user opens it and picks a face: the next stamp and the saved
// copy are drawn in it.
TEST_F(MarkupEditorTest, TheFontPopUpPicksTheFaceOfTheNextStamp) {
    MarkupEditorWindow* editor = openEditor(picture("f.png"));
    ASSERT_TRUE(editor);
    editor->showEditor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->fontPopup()->setFocus();
    editor->fontPopup()->showPopup();
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // Bold, Clean, Serif: two rows down.
    QTest::keyClick(editor->windowHandle(), Qt::Key_Down);
    QTest::keyClick(editor->windowHandle(), Qt::Key_Down);
    QTest::keyClick(editor->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(editor->fontPopup()->currentText(), "Serif");

    editor->textField()->setFocus();
    for (char key : std::string("Hello"))
        QTest::keyClick(editor->windowHandle(), key);
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(450, 312));
    ASSERT_EQ(editor->canvas()->shapes().size(), 1u);
    const TextShape stamp = std::get<TextShape>(editor->canvas()->shapes()[0]);
    EXPECT_EQ(stamp.font, MarkupFont::serif);
    const QImage source = *readImageFile(path("f.png"));
    TextShape inBold = stamp;
    inBold.font = MarkupFont::bold;

    QTest::mouseClick(button(editor, "Done"), Qt::LeftButton);
    const std::optional<QImage> saved = readImageFile(path("f-edited.png"));
    ASSERT_TRUE(saved);
    const QImage converted = saved->convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(converted == flattenMarkup(source, {stamp}).convertToFormat(QImage::Format_RGB32))
        << "the copy carries the serif stamp";
    EXPECT_FALSE(converted == flattenMarkup(source, {inBold}).convertToFormat(QImage::Format_RGB32))
        << "not the bold one the pop-up started at";
}

TEST_F(MarkupEditorTest, AFailedDoneKeepsTheMarkupAndOffersAnotherPlace) {
    MarkupEditorWindow* editor = openEditor(picture("d.png"));
    ASSERT_TRUE(editor);
    // A folder in the way of the copy: no write can replace it, even a superuser's.
    ASSERT_TRUE(QDir().mkpath(path("d-edited.png/keep")));
    drag(editor->canvas(), {100, 100}, {300, 200});
    editor->doneEditing();

    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, "Could not save the edited image");
    EXPECT_EQ(warnings[0].second, "The flattened PNG could not be written to " + path("d-edited.png") + ".");
    EXPECT_EQ(panels.panelTitles, QStringList{"Save Edited Image"});
    ASSERT_EQ(panels.startFolders.size(), 1u);
    EXPECT_EQ(panels.startFolders[0].first + "/" + panels.proposedNames.value(0), path("d-edited.png"));
    EXPECT_EQ(controller->markupEditor(), editor);
    EXPECT_EQ(editor->canvas()->shapes().size(), 1u);
    EXPECT_TRUE(frame.flashes.isEmpty());
    EXPECT_FALSE(lastCapture.lastOutputURL);

    // Saved elsewhere from the panel.
    answerSavePanel(path("elsewhere.png"));
    editor->doneEditing();
    EXPECT_TRUE(readImageFile(path("elsewhere.png")));
    EXPECT_EQ(lastCapture.lastOutputURL, path("elsewhere.png"));
    EXPECT_FALSE(controller->markupEditor());
}

// The panel asked about replacing the name as typed: a name that gains ".png" takes the
// next free name rather than replace a file nobody was asked about.
TEST_F(MarkupEditorTest, ANameFromTheSavePanelIsAPngNameAndReplacesOnlyWhatThePanelAskedAbout) {
    struct Row {
        const char* name;
        QString typed;
        QStringList existing;
        QString written;
    };
    const std::vector<Row> rows = {
        {"another extension gains .png", "one.jpg", {}, "one.jpg.png"},
        {"no extension gains .png", "two", {}, "two.png"},
        {"a PNG name is kept, any case", "three.PNG", {}, "three.PNG"},
        {"a PNG name the panel asked to replace is replaced", "four.png", {"four.png"}, "four.png"},
        {"a gained name that is taken is not replaced",
         "five.jpg",
         {"five.jpg", "five.jpg.png"},
         "five.jpg 2.png"},
        {"nor the next one", "six", {"six.png", "six 2.png"}, "six 3.png"},
    };
    picture("g.png");
    // A folder in the way of the copy: every Done goes to the panel.
    ASSERT_TRUE(QDir().mkpath(path("g-edited.png/keep")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& name : row.existing) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        MarkupEditorWindow* editor = openEditor(path("g.png"));
        ASSERT_TRUE(editor);
        lastCapture.lastOutputURL.reset();
        answerSavePanel(path(row.typed));
        editor->doneEditing();
        EXPECT_EQ(lastCapture.lastOutputURL, path(row.written));
        EXPECT_TRUE(readImageFile(path(row.written)));
        for (const QString& name : row.existing) {
            if (name == row.written) continue;
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "not a picture") << name.toStdString() << " was replaced";
        }
        EXPECT_FALSE(controller->markupEditor());
    }
}

TEST_F(MarkupEditorTest, AReadOnlyFolderKeepsTheEditorOpen) {
    if (geteuid() == 0) GTEST_SKIP() << "a superuser writes into read-only folders";
    ASSERT_TRUE(QDir().mkpath(path("ro")));
    picture("ro/e.png");
    ASSERT_EQ(chmod(QFile::encodeName(path("ro")).constData(), 0555), 0);
    MarkupEditorWindow* editor = openEditor(path("ro/e.png"));
    ASSERT_TRUE(editor);
    editor->doneEditing();
    chmod(QFile::encodeName(path("ro")).constData(), 0755);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].second,
              "The flattened PNG could not be written to " + path("ro/e-edited.png") + ".");
    EXPECT_EQ(controller->markupEditor(), editor);
    EXPECT_FALSE(QFile::exists(path("ro/e-edited.png")));
}

TEST_F(MarkupEditorTest, WhatIsNotAReadableImageGetsTheAlert) {
    QFile text(path("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    ASSERT_TRUE(QDir().mkpath(path("folder.png")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
    for (const char* name : {"notes.png", "folder.png", "pipe.png", "gone.png"}) {
        SCOPED_TRACE(name);
        warnings.clear();
        controller->openMarkupEditor(path(name));
        EXPECT_FALSE(controller->markupEditor());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].first, "Could not open that image");
        EXPECT_EQ(warnings[0].second, "The editor needs a readable PNG, JPEG, or HEIC image.");
    }
}

TEST_F(MarkupEditorTest, OneEditorAtATimeAndTheOpeners) {
    controller->editLastCapture();
    lastCapture.lastOutputURL = path("vanished.png");
    controller->editLastCapture();
    EXPECT_EQ(frame.flashes, QStringList(2, "No capture to edit yet"));
    EXPECT_FALSE(controller->markupEditor());

    controller->openImageInEditor();
    EXPECT_EQ(panels.panelsShown, 1);
    EXPECT_FALSE(controller->markupEditor());

    panels.chosenFiles.push_back({picture("first.png")});
    controller->openImageInEditor();
    MarkupEditorWindow* first = controller->markupEditor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sourcePath(), path("first.png"));

    // Another picture only brings the open editor forward.
    lastCapture.lastOutputURL = picture("second.png");
    controller->editLastCapture();
    panels.chosenFiles.push_back({path("second.png")});
    controller->openImageInEditor();
    EXPECT_EQ(panels.panelsShown, 3);
    EXPECT_EQ(controller->markupEditor(), first);
    EXPECT_EQ(first->sourcePath(), path("first.png"));
    int editors = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        editors += qobject_cast<MarkupEditorWindow*>(window) && window->isVisible();
    EXPECT_EQ(editors, 1);
}

// The rows as the menu runs them: with no last capture, Edit says so; the open row shows
// the platform's open panel for one picture, here cancelled.
TEST_F(MarkupEditorTest, TheRowsReachTheEditorsOpeners) {
    CommandTable table;
    controller->registerCommands(table);
    const MenuCommand* edit = table.command(MenuRow::editLastCapture);
    const MenuCommand* open = table.command(MenuRow::openImageInEditor);
    ASSERT_TRUE(edit && edit->handler && open && open->handler);
    EXPECT_EQ(edit->key, QKeySequence(Qt::Key_E));

    edit->handler(nullptr);
    EXPECT_EQ(label(), NO_CAPTURE_TO_EDIT_MESSAGE);
    open->handler(nullptr);
    EXPECT_EQ(panels.panelTitles, QStringList{"Open Image in Editor"});
    EXPECT_FALSE(controller->markupEditor());

    // The editor takes one picture, so the panel lets the user pick only one.
    panels.chosenFiles.push_back({picture("picked.png")});
    open->handler(nullptr);
    EXPECT_EQ(panels.panelKinds, std::vector(2, PanelsScript::Kind::oneFile));
    ASSERT_TRUE(controller->markupEditor());
    EXPECT_EQ(controller->markupEditor()->sourcePath(), path("picked.png"));
    controller->markupEditor()->cancelEditing();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->markupEditor(); }));
}

// E on the last capture; Done makes the edited copy the last capture, which is not a
// capture of its own: the history stays as it was.
TEST_F(MarkupEditorTest, EditLastCaptureAndDoneMakesTheEditedCopyTheLastCapture) {
    CommandTable table;
    controller->registerCommands(table);
    lastCapture.lastOutputURL = picture("shot.png");
    table.command(MenuRow::editLastCapture)->handler(nullptr);
    MarkupEditorWindow* editor = controller->markupEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->sourcePath(), path("shot.png"));
    // A second opening brings the same editor forward.
    controller->openMarkupEditor(path("other.png"));
    EXPECT_EQ(controller->markupEditor(), editor);

    editor->doneEditing();
    const QString edited = path("shot-edited.png");
    EXPECT_TRUE(QFileInfo::exists(edited));
    EXPECT_EQ(lastCapture.lastOutputURL, edited);
    EXPECT_TRUE(label().startsWith(QStringLiteral("Edited copy saved")));
    EXPECT_TRUE(captureRecords.history().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->markupEditor(); }));
}

// A watch of the screen waits while the editor is open: the feature reports its window,
// and its going, to the screen activity.
TEST_F(MarkupEditorTest, TheOpenEditorCountsAsUsingTheScreen) {
    EXPECT_FALSE(activity.previewOrEditorOpen());
    MarkupEditorWindow* editor = openEditor(picture("h.png"));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(activity.previewOrEditorOpen());
    EXPECT_EQ(menuKeys.windows, std::vector<QWidget*>{editor});
    editor->cancelEditing();
    EXPECT_FALSE(activity.previewOrEditorOpen()) << "a closed editor counts at once, before it is deleted";

    editor = openEditor(picture("h.png"));
    ASSERT_TRUE(editor);
    controller.reset();
    EXPECT_FALSE(activity.previewOrEditorOpen()) << "the editor goes with its feature";
}

// The picture is decoded once, turned as its EXIF tag says: shown, flattened and
// pixelated the same way up.
TEST_F(MarkupEditorTest, ATurnedJpegIsEditedTheWayItShows) {
    QImage landscape(80, 40, QImage::Format_RGB32);
    landscape.fill(qRgb(30, 30, 30));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            landscape.setPixel(x, y, qRgb(230, 230, 230)); // top-left quadrant
    QImageWriter writer(path("turned.jpg"), "jpeg");
    writer.setQuality(95);
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(landscape));

    MarkupEditorWindow* editor = openEditor(path("turned.jpg"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->canvas()->imagePixelSize(), QSizeF(40, 80));
    editor->doneEditing();
    const std::optional<QImage> saved = readImageFile(path("turned-edited.png"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), QSize(40, 80));
    // Turned clockwise: the light quadrant is now top right.
    EXPECT_GT(qRed(saved->pixel(30, 10)), 180);
    EXPECT_LT(qRed(saved->pixel(10, 10)), 80);
}

} // namespace
