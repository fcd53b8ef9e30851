/*
 * Drives the style controls of a running app as a user would and checks what a choice leaves
 * behind. A choice goes in through a pop-up and its handler, a triggered menu action, the colour
 * panel or changeStyle(). The outcome is read from the frame's live style, the style loaded back
 * from `settings`, the controls themselves and the text of label(). start(), label() and
 * `settings` come from the fixture, and a test calls start() before it touches a control. The last
 * tests turn to the capture key and to how the pop-ups are painted and laid out.
 */
#include "core/ScreenCoordinates.h"
#include "shell/ShellFixture.h"
#include "shell/ShortTitlePopUp.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

using StyleControlsTest = ShellFixture;

// Chooses the item of `popup` with this tag, as a user's pick would.
void choose(AppDelegate& app, QComboBox* popup, int tag, void (StyleControls::*handler)(QComboBox*)) {
    // Qt emits activated() for a user's pick but not for setCurrentIndex(), so the handler is
    // called by hand on the next line. A tag that is not in the list makes findData() return -1,
    // which clears the selection.
    popup->setCurrentIndex(popup->findData(tag));
    (app.frame().styleControls().*handler)(popup);
}

// Finds a menu action by the number in its data and returns the first match. The callers here
// dereference the result at once, so the tag must be in the list. An action without data reads as
// 0 and would match tag 0.
QAction* taggedItem(const QList<QAction*>& items, int tag) {
    for (QAction* item : items)
        if (item->data().toInt() == tag) return item;
    return nullptr;
}

// Runs the rows one after another on a single app, so each starts from the style the row before it
// left. After every row the live style, the saved style, the message and all the controls must
// agree, whichever control made the change.
TEST_F(StyleControlsTest, EveryChoiceSavesRefreshesAndFlashes) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    struct Row {
        const char* name;
        // Shares its name with the helper above, but the lambdas in the rows are written outside
        // the struct, so their choose(...) still calls the helper.
        std::function<void()> choose;
        // Asked twice per row, once about the live style and once about the style read back from
        // the settings.
        std::function<bool(const StyleConfig&)> holds;
        QString message;
    };
    // Order matters for the toggles: "island off" is the second trigger of the same action, and
    // "rounded from the pop-up" switches off what the row before it switched on.
    const Row rows[] = {
        {"canvas pop-up",
         [&] {
             choose(app, controls.canvasPopup, rawValue(CanvasSize::portrait45),
                    &StyleControls::canvasPopupChanged);
         },
         [](const StyleConfig& s) { return s.canvas == CanvasSize::portrait45; }, "Canvas: 4:5"},
        {"same canvas again",
         [&] {
             // Picks the value that is already set. The style must hold and the message must still
             // read "Canvas: 4:5", so a repeated pick may not clear or replace it.
             choose(app, controls.canvasPopup, rawValue(CanvasSize::portrait45),
                    &StyleControls::canvasPopupChanged);
         },
         [](const StyleConfig& s) { return s.canvas == CanvasSize::portrait45; }, "Canvas: 4:5"},
        {"canvas menu", [&] { taggedItem(controls.canvasMenuItems, rawValue(CanvasSize::story))->trigger(); },
         [](const StyleConfig& s) { return s.canvas == CanvasSize::story; },
         "Canvas: " + title(CanvasSize::story)},
        {"backdrop pop-up",
         [&] {
             choose(app, controls.backdropPopup, rawValue(Backdrop::ocean),
                    &StyleControls::backdropPopupChanged);
         },
         [](const StyleConfig& s) { return s.backdrop == Backdrop::ocean; },
         "Backdrop: " + title(Backdrop::ocean)},
        {"backdrop menu",
         [&] { taggedItem(controls.backdropMenuItems, rawValue(Backdrop::solidBlue))->trigger(); },
         [](const StyleConfig& s) { return s.backdrop == Backdrop::solidBlue; },
         "Backdrop: " + title(Backdrop::solidBlue)},
        {"frame pop-up",
         [&] {
             choose(app, controls.framePopup, rawValue(FrameFinish::titanium),
                    &StyleControls::framePopupChanged);
         },
         [](const StyleConfig& s) { return s.finish == FrameFinish::titanium; },
         "Frame: " + title(FrameFinish::titanium)},
        {"finish menu",
         [&] { taggedItem(controls.finishMenuItems, rawValue(FrameFinish::white))->trigger(); },
         [](const StyleConfig& s) { return s.finish == FrameFinish::white; },
         "Frame: " + title(FrameFinish::white)},
        {"model menu",
         [&] { taggedItem(controls.modelMenuItems, rawValue(ModelPreset::iphone17))->trigger(); },
         [](const StyleConfig& s) { return s.model == ModelPreset::iphone17; },
         "Model: " + title(ModelPreset::iphone17)},
        {"island on", [&] { controls.islandMenuItem->trigger(); },
         [](const StyleConfig& s) { return s.island; }, "Dynamic Island on"},
        {"island off", [&] { controls.islandMenuItem->trigger(); },
         [](const StyleConfig& s) { return !s.island; }, "Dynamic Island off — clean screen"},
        {"rounded from the menu", [&] { controls.roundedMenuItem->trigger(); },
         [](const StyleConfig& s) { return s.roundedBackdrop; }, "Rounded corners on"},
        {"rounded from the pop-up",
         [&] {
             // This tag stands for a toggle inside the backdrop list, not for a backdrop. The
             // style's backdrop stays solidBlue, set by the "backdrop menu" row, while
             // roundedBackdrop flips back to false.
             choose(app, controls.backdropPopup, StyleControls::roundedCornersTag,
                    &StyleControls::backdropPopupChanged);
         },
         [](const StyleConfig& s) { return !s.roundedBackdrop; }, "Rounded corners off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.choose();
        EXPECT_TRUE(row.holds(app.frame().style()));
        // Builds a fresh StyleConfig from the settings, with no wait in between, so the save must
        // be done by the time the choice returns.
        EXPECT_TRUE(row.holds(StyleConfig::load(settings))) << "saved";
        EXPECT_EQ(label(), row.message);
        // Every control shows the live style.
        EXPECT_EQ(controls.canvasPopup->currentData().toInt(), rawValue(app.frame().style().canvas));
        // Matters most for the last row: picking the rounded corners item must not leave the
        // pop-up standing on it, since its data is no backdrop value.
        EXPECT_EQ(controls.backdropPopup->currentData().toInt(), rawValue(app.frame().style().backdrop));
        EXPECT_EQ(controls.framePopup->currentData().toInt(), rawValue(app.frame().style().finish));
        // Compares each item both ways, so the old item must lose its check mark as well as the
        // new one gaining it. A pick in the pop-up has to reach the menu too.
        for (QAction* item : controls.canvasMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.frame().style().canvas));
        for (QAction* item : controls.backdropMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.frame().style().backdrop));
        for (QAction* item : controls.finishMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.frame().style().finish));
        for (QAction* item : controls.modelMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.frame().style().model));
        EXPECT_EQ(controls.islandMenuItem->isChecked(), app.frame().style().island);
        EXPECT_EQ(controls.roundedMenuItem->isChecked(), app.frame().style().roundedBackdrop);
        // The phone view is asked for its own finish, which shows that the change went past the
        // style and the controls to the drawn phone.
        EXPECT_EQ(app.frame().phoneView()->finish(), app.frame().style().finish);
        // The cast is unchecked, so canvasPopup must really be a ShortTitlePopUp. An empty
        // optional fails the comparison as well as a wrong title does.
        EXPECT_EQ(static_cast<ShortTitlePopUp*>(controls.canvasPopup)->shortTitle(),
                  std::optional<QString>(title(app.frame().style().canvas)));
    }
}

// Follows the toggle item through one pick, starting from a known backdrop, sunset, so that a lost
// or changed backdrop would show.
TEST_F(StyleControlsTest, RoundedCornersItemIsCheckedAndThePopUpKeepsTheBackdrop) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    choose(app, controls.backdropPopup, rawValue(Backdrop::sunset), &StyleControls::backdropPopupChanged);
    // If the item were missing, this would be -1 and its text empty, and the assertion on the text
    // would end the test before the index is used again.
    const int rounded = controls.backdropPopup->findData(StyleControls::roundedCornersTag);
    ASSERT_EQ(controls.backdropPopup->itemText(rounded), QStringLiteral("Rounded corners"));
    EXPECT_EQ(rounded, controls.backdropPopup->count() - 1);

    choose(app, controls.backdropPopup, StyleControls::roundedCornersTag,
           &StyleControls::backdropPopupChanged);
    EXPECT_TRUE(app.frame().style().roundedBackdrop);
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::sunset);
    EXPECT_EQ(controls.backdropPopup->currentData().toInt(), rawValue(Backdrop::sunset));
    // The on state lives in the item's check role, because the pop-up's selection is already taken
    // by the backdrop.
    EXPECT_EQ(controls.backdropPopup->itemData(rounded, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(label(), QStringLiteral("Rounded corners on"));
}

// The island is drawn when the style asks for it and the finish is not none. The action is
// triggered once; going to none hides the island and going to black brings it back, so the wish
// itself survives the time without a frame.
TEST_F(StyleControlsTest, IslandShowsOnlyWithAPhoneThatHasOne) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    controls.islandMenuItem->trigger();
    EXPECT_TRUE(app.frame().phoneView()->showIsland());
    choose(app, controls.framePopup, rawValue(FrameFinish::none), &StyleControls::framePopupChanged);
    EXPECT_FALSE(app.frame().phoneView()->showIsland());
    choose(app, controls.framePopup, rawValue(FrameFinish::black), &StyleControls::framePopupChanged);
    EXPECT_TRUE(app.frame().phoneView()->showIsland());
}

// Changing the model keeps the window's width and works out a new height from it with the new
// model's ratio. The message must outlast that resize, which would otherwise be free to put the
// size text in its place.
TEST_F(StyleControlsTest, ModelChangeRefitsTheFrameAndKeepsItsMessage) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    app.frame().rotatePhone(); // a landscape frame changes height with the ratio
    // Puts the window at its default size for the new orientation before it is measured, so that
    // `before` differs from `after` by the model change alone.
    app.frame().resetDefaultSize();
    const Rect before = globalFrame(app.frame().window());
    taggedItem(controls.modelMenuItems, rawValue(ModelPreset::iphoneAir))->trigger();
    const Rect after = globalFrame(app.frame().window());
    EXPECT_EQ(after.width, before.width);
    // The height is derived from the width found after the change. The tolerance of 1 leaves room
    // for rounding to whole pixels.
    EXPECT_NEAR(after.height, (after.width - 24) * portraitRatio(ModelPreset::iphoneAir) + 138, 1.0);
    EXPECT_EQ(label(), "Model: " + title(ModelPreset::iphoneAir));
}

// A feature's own new style (a restored import snapshot, a sampled colour) is stored and
// shown like a choice, and the frame takes its model, but nothing is flashed over the
// feature's own message.
TEST_F(StyleControlsTest, AFeaturesStyleIsStoredShownAndRefittedWithoutAFlash) {
    AppDelegate& app = start();
    app.frame().rotatePhone(); // a landscape frame changes height with the ratio
    app.frame().resetDefaultSize();
    const Rect before = globalFrame(app.frame().window());
    // Starts from a copy of the live style, so the fields not set below go back in unchanged.
    StyleConfig next = app.frame().style();
    next.model = ModelPreset::iphoneAir;
    next.finish = FrameFinish::none;
    app.frame().styleControls().changeStyle(next);

    EXPECT_EQ(StyleConfig::load(settings).model, ModelPreset::iphoneAir);
    EXPECT_EQ(app.frame().styleControls().framePopup->currentData().toInt(), rawValue(FrameFinish::none));
    EXPECT_TRUE(taggedItem(app.frame().styleControls().modelMenuItems, rawValue(ModelPreset::iphoneAir))
                    ->isChecked());
    EXPECT_EQ(app.frame().phoneView()->finish(), FrameFinish::none);
    const Rect after = globalFrame(app.frame().window());
    EXPECT_EQ(after.width, before.width);
    EXPECT_NEAR(after.height, (after.width - 24) * portraitRatio(ModelPreset::iphoneAir) + 138, 1.0);
    // The size text, rewritten for the new model, and no message of the style's own.
    EXPECT_TRUE(label().contains(title(ModelPreset::iphoneAir)));
    // Needed beside the check above: a flashed "Model: ..." text would contain the model's title
    // too, so the title alone does not tell it from the size text.
    EXPECT_FALSE(label().startsWith(QStringLiteral("Model: ")));
}

TEST_F(StyleControlsTest, CustomBackdropOpensTheColourPanelAndColourChangesApplyWithoutAFlash) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    // isVisibleTo() asks whether the swatch would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(app.frame().backdropSwatch()->isVisibleTo(app.frame().window()));
    choose(app, controls.backdropPopup, rawValue(Backdrop::custom), &StyleControls::backdropPopupChanged);
    EXPECT_EQ(label(), QStringLiteral("Backdrop: Custom"));
    EXPECT_TRUE(app.frame().backdropSwatch()->isVisibleTo(app.frame().window()));
    QColorDialog* panel = app.frame().styleControls().colorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Without OK and Cancel there is no moment of acceptance, so a colour has to take effect as
    // soon as it changes.
    EXPECT_TRUE(panel->testOption(QColorDialog::NoButtons));
    EXPECT_TRUE(panel->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->currentColor(), QColor(64, 120, 210));
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::custom) << "showing the colour is no change";

    // The panel stays wired: a colour change after another backdrop switches back.
    choose(app, controls.backdropPopup, rawValue(Backdrop::ocean), &StyleControls::backdropPopupChanged);
    // Setting a different colour makes the dialog emit its change signal, as a user's move in the
    // panel does. That signal alone must bring the backdrop from ocean to custom.
    panel->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::custom);
    // The dialog's 0 to 255 channels are stored as 0 to 1, so 255, 0, 0 becomes 1, 0, 0 with alpha
    // 1.
    EXPECT_EQ(app.frame().style().customBackdropColor, (RGBColor{1, 0, 0, 1}));
    const StyleConfig saved = StyleConfig::load(settings);
    EXPECT_EQ(saved.backdrop, Backdrop::custom);
    EXPECT_EQ(saved.customBackdropColor, (RGBColor{1, 0, 0, 1}));
    EXPECT_EQ(label(), "Backdrop: " + title(Backdrop::ocean)) << "no flash of its own";
    EXPECT_TRUE(app.frame().backdropSwatch()->styleSheet().contains(QStringLiteral("rgba(255, 0, 0, 1)")));
}

// Feeds the handlers three inputs that name no choice: no selection, a separator and an unknown
// number. Each must leave both message and settings alone.
TEST_F(StyleControlsTest, UnknownTagsAndNoSelectionChangeNothing) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    const QString before = label();
    // With index -1 currentData() is an invalid QVariant, and its toInt() gives 0 just like an
    // item tagged 0, so the handler cannot go by the number alone.
    controls.canvasPopup->setCurrentIndex(-1);
    app.frame().styleControls().canvasPopupChanged(controls.canvasPopup);
    // The rounded corners item is last, at count() - 1, which puts the separator one before it.
    controls.backdropPopup->setCurrentIndex(controls.backdropPopup->count() - 2); // the separator
    app.frame().styleControls().backdropPopupChanged(controls.backdropPopup);
    QAction stray;
    stray.setData(99);
    app.frame().styleControls().modelMenuChanged(&stray);
    EXPECT_EQ(label(), before);
    // Looks for the key itself: saving an unchanged style would leave the values equal but still
    // create the key.
    EXPECT_FALSE(settings.contains(QStringLiteral("style.canvas")));
}

// Return captures at once: the frame goes within the key's own turn of the event loop,
// not after a press animation of the button.
TEST_F(StyleControlsTest, ReturnCapturesAtOnce) {
    AppDelegate& app = start();
    EXPECT_EQ(app.frame().button(FrameWindowController::BarButton::capture)->text(),
              QStringLiteral("Capture"));
    // Qt matches shortcuts against the active window, so the key is sent only once the window is
    // known to be active.
    app.frame().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.frame().window()));
    QTest::keyClick(app.frame().window(), Qt::Key_Return);
    // Checked with no wait after the key. A click by way of animateClick(), which lands about 100
    // ms later, would fail here.
    EXPECT_TRUE(app.captureRoad().grabPending());
    EXPECT_FALSE(app.frame().window()->isVisible());
    // The grab ends before the fixture goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 5000));
}

TEST_F(StyleControlsTest, BarPopUpsShowTheirArrowAndUncutTitles) {
    AppDelegate& app = start();
    const StyleControls& controls = app.frame().styleControls();
    for (QComboBox* popup : {controls.canvasPopup, controls.backdropPopup, controls.framePopup}) {
        SCOPED_TRACE(popup->toolTip().toStdString());
        // The drop-down arrow: white pixels in the right end of the dark button face.
        const QImage face = popup->grab().toImage();
        // Counts bright pixels in the 11 columns from width - 14 to width - 4, leaving out 3 rows
        // at the top and bottom. A face 30 pixels high gives 24 rows, so 264 pixels are looked at
        // and 4 are enough.
        int white = 0;
        for (int y = 3; y < face.height() - 3; ++y)
            for (int x = face.width() - 14; x < face.width() - 3; ++x)
                if (qGray(face.pixel(x, y)) > 200) ++white;
        EXPECT_GE(white, 4);

        // Every title fits the opened list whole, "Rounded corners" with its check box too.
        QAbstractItemView* list = popup->view();
        // The list gets its real width when it is opened, so it is measured between showPopup()
        // and hidePopup(). The check is an EXPECT, so a failure still reaches the line that closes
        // the list.
        popup->showPopup();
        EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
        popup->hidePopup();
    }
}

} // namespace
