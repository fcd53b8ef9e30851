#include "core/ScreenCoordinates.h"
#include "fakes/ShellFixture.h"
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
void choose(AppDelegate& app, QComboBox* popup, int tag, void (AppDelegate::*handler)(QComboBox*)) {
    popup->setCurrentIndex(popup->findData(tag));
    (app.*handler)(popup);
}

QAction* taggedItem(const QList<QAction*>& items, int tag) {
    for (QAction* item : items)
        if (item->data().toInt() == tag) return item;
    return nullptr;
}

TEST_F(StyleControlsTest, EveryChoiceSavesRefreshesAndFlashes) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    struct Row {
        const char* name;
        std::function<void()> choose;
        std::function<bool(const StyleConfig&)> holds;
        QString message;
    };
    const Row rows[] = {
        {"canvas pop-up",
         [&] {
             choose(app, controls.canvasPopup, rawValue(CanvasSize::portrait45),
                    &AppDelegate::canvasPopupChanged);
         },
         [](const StyleConfig& s) { return s.canvas == CanvasSize::portrait45; }, "Canvas: 4:5"},
        {"same canvas again",
         [&] {
             choose(app, controls.canvasPopup, rawValue(CanvasSize::portrait45),
                    &AppDelegate::canvasPopupChanged);
         },
         [](const StyleConfig& s) { return s.canvas == CanvasSize::portrait45; }, "Canvas: 4:5"},
        {"canvas menu", [&] { taggedItem(controls.canvasMenuItems, rawValue(CanvasSize::story))->trigger(); },
         [](const StyleConfig& s) { return s.canvas == CanvasSize::story; },
         "Canvas: " + title(CanvasSize::story)},
        {"backdrop pop-up",
         [&] {
             choose(app, controls.backdropPopup, rawValue(Backdrop::ocean),
                    &AppDelegate::backdropPopupChanged);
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
                    &AppDelegate::framePopupChanged);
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
             choose(app, controls.backdropPopup, AppDelegate::roundedCornersTag,
                    &AppDelegate::backdropPopupChanged);
         },
         [](const StyleConfig& s) { return !s.roundedBackdrop; }, "Rounded corners off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.choose();
        EXPECT_TRUE(row.holds(app.style));
        EXPECT_TRUE(row.holds(StyleConfig::load(settings))) << "saved";
        EXPECT_EQ(label(), row.message);
        // Every control shows the live style.
        EXPECT_EQ(controls.canvasPopup->currentData().toInt(), rawValue(app.style.canvas));
        EXPECT_EQ(controls.backdropPopup->currentData().toInt(), rawValue(app.style.backdrop));
        EXPECT_EQ(controls.framePopup->currentData().toInt(), rawValue(app.style.finish));
        for (QAction* item : controls.canvasMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.style.canvas));
        for (QAction* item : controls.backdropMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.style.backdrop));
        for (QAction* item : controls.finishMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.style.finish));
        for (QAction* item : controls.modelMenuItems)
            EXPECT_EQ(item->isChecked(), item->data().toInt() == rawValue(app.style.model));
        EXPECT_EQ(controls.islandMenuItem->isChecked(), app.style.island);
        EXPECT_EQ(controls.roundedMenuItem->isChecked(), app.style.roundedBackdrop);
        EXPECT_EQ(app.phoneView->finish(), app.style.finish);
        EXPECT_EQ(static_cast<ShortTitlePopUp*>(controls.canvasPopup)->shortTitle(),
                  std::optional<QString>(title(app.style.canvas)));
    }
}

TEST_F(StyleControlsTest, RoundedCornersItemIsCheckedAndThePopUpKeepsTheBackdrop) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    choose(app, controls.backdropPopup, rawValue(Backdrop::sunset), &AppDelegate::backdropPopupChanged);
    const int rounded = controls.backdropPopup->findData(AppDelegate::roundedCornersTag);
    ASSERT_EQ(controls.backdropPopup->itemText(rounded), QStringLiteral("Rounded corners"));
    EXPECT_EQ(rounded, controls.backdropPopup->count() - 1);

    choose(app, controls.backdropPopup, AppDelegate::roundedCornersTag, &AppDelegate::backdropPopupChanged);
    EXPECT_TRUE(app.style.roundedBackdrop);
    EXPECT_EQ(app.style.backdrop, Backdrop::sunset);
    EXPECT_EQ(controls.backdropPopup->currentData().toInt(), rawValue(Backdrop::sunset));
    EXPECT_EQ(controls.backdropPopup->itemData(rounded, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(label(), QStringLiteral("Rounded corners on"));
}

TEST_F(StyleControlsTest, IslandShowsOnlyWithAPhoneThatHasOne) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    controls.islandMenuItem->trigger();
    EXPECT_TRUE(app.phoneView->showIsland());
    choose(app, controls.framePopup, rawValue(FrameFinish::none), &AppDelegate::framePopupChanged);
    EXPECT_FALSE(app.phoneView->showIsland());
    choose(app, controls.framePopup, rawValue(FrameFinish::black), &AppDelegate::framePopupChanged);
    EXPECT_TRUE(app.phoneView->showIsland());
}

TEST_F(StyleControlsTest, ModelChangeRefitsTheFrameAndKeepsItsMessage) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    app.isLandscape = true; // a landscape frame changes height with the ratio
    app.resetDefaultSize();
    const Rect before = globalFrame(app.window.get());
    taggedItem(controls.modelMenuItems, rawValue(ModelPreset::iphoneAir))->trigger();
    const Rect after = globalFrame(app.window.get());
    EXPECT_EQ(after.width, before.width);
    EXPECT_NEAR(after.height, (after.width - 24) * portraitRatio(ModelPreset::iphoneAir) + 138, 1.0);
    EXPECT_EQ(label(), "Model: " + title(ModelPreset::iphoneAir));
}

// A feature's own new style (a restored import snapshot, a sampled colour) is stored and
// shown like a choice, and the frame takes its model, but nothing is flashed over the
// feature's own message.
TEST_F(StyleControlsTest, AFeaturesStyleIsStoredShownAndRefittedWithoutAFlash) {
    AppDelegate& app = start();
    app.isLandscape = true; // a landscape frame changes height with the ratio
    app.resetDefaultSize();
    const Rect before = globalFrame(app.window.get());
    StyleConfig next = app.style;
    next.model = ModelPreset::iphoneAir;
    next.finish = FrameFinish::none;
    app.styleControls().changeStyle(next);

    EXPECT_EQ(StyleConfig::load(settings).model, ModelPreset::iphoneAir);
    EXPECT_EQ(app.styleControls().framePopup->currentData().toInt(), rawValue(FrameFinish::none));
    EXPECT_TRUE(
        taggedItem(app.styleControls().modelMenuItems, rawValue(ModelPreset::iphoneAir))->isChecked());
    EXPECT_EQ(app.phoneView->finish(), FrameFinish::none);
    const Rect after = globalFrame(app.window.get());
    EXPECT_EQ(after.width, before.width);
    EXPECT_NEAR(after.height, (after.width - 24) * portraitRatio(ModelPreset::iphoneAir) + 138, 1.0);
    // The size text, rewritten for the new model, and no message of the style's own.
    EXPECT_TRUE(label().contains(title(ModelPreset::iphoneAir)));
    EXPECT_FALSE(label().startsWith(QStringLiteral("Model: ")));
}

TEST_F(StyleControlsTest, CustomBackdropOpensTheColourPanelAndColourChangesApplyWithoutAFlash) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    EXPECT_FALSE(app.backdropSwatch->isVisibleTo(app.window.get()));
    choose(app, controls.backdropPopup, rawValue(Backdrop::custom), &AppDelegate::backdropPopupChanged);
    EXPECT_EQ(label(), QStringLiteral("Backdrop: Custom"));
    EXPECT_TRUE(app.backdropSwatch->isVisibleTo(app.window.get()));
    QColorDialog* panel = app.colorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->testOption(QColorDialog::NoButtons));
    EXPECT_TRUE(panel->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->currentColor(), QColor(64, 120, 210));
    EXPECT_EQ(app.style.backdrop, Backdrop::custom) << "showing the colour is no change";

    // The panel stays wired: a colour change after another backdrop switches back.
    choose(app, controls.backdropPopup, rawValue(Backdrop::ocean), &AppDelegate::backdropPopupChanged);
    panel->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(app.style.backdrop, Backdrop::custom);
    EXPECT_EQ(app.style.customBackdropColor, (RGBColor{1, 0, 0, 1}));
    const StyleConfig saved = StyleConfig::load(settings);
    EXPECT_EQ(saved.backdrop, Backdrop::custom);
    EXPECT_EQ(saved.customBackdropColor, (RGBColor{1, 0, 0, 1}));
    EXPECT_EQ(label(), "Backdrop: " + title(Backdrop::ocean)) << "no flash of its own";
    EXPECT_TRUE(app.backdropSwatch->styleSheet().contains(QStringLiteral("rgba(255, 0, 0, 1)")));
}

TEST_F(StyleControlsTest, UnknownTagsAndNoSelectionChangeNothing) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    const QString before = label();
    controls.canvasPopup->setCurrentIndex(-1);
    app.canvasPopupChanged(controls.canvasPopup);
    controls.backdropPopup->setCurrentIndex(controls.backdropPopup->count() - 2); // the separator
    app.backdropPopupChanged(controls.backdropPopup);
    QAction stray;
    stray.setData(99);
    app.modelMenuChanged(&stray);
    EXPECT_EQ(label(), before);
    EXPECT_FALSE(settings.contains(QStringLiteral("style.canvas")));
}

// Return captures at once: the frame goes within the key's own turn of the event loop,
// not after a press animation of the button.
TEST_F(StyleControlsTest, ReturnCapturesAtOnce) {
    AppDelegate& app = start();
    EXPECT_EQ(app.captureButton->text(), QStringLiteral("Capture"));
    app.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window.get()));
    QTest::keyClick(app.window.get(), Qt::Key_Return);
    EXPECT_TRUE(app.captureRoad().grabPending());
    EXPECT_FALSE(app.window->isVisible());
    // The grab ends before the fixture goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 5000));
}

TEST_F(StyleControlsTest, BarPopUpsShowTheirArrowAndUncutTitles) {
    AppDelegate& app = start();
    const StyleControls& controls = app.styleControls();
    for (QComboBox* popup : {controls.canvasPopup, controls.backdropPopup, controls.framePopup}) {
        SCOPED_TRACE(popup->toolTip().toStdString());
        // The drop-down arrow: white pixels in the right end of the dark button face.
        const QImage face = popup->grab().toImage();
        int white = 0;
        for (int y = 3; y < face.height() - 3; ++y)
            for (int x = face.width() - 14; x < face.width() - 3; ++x)
                if (qGray(face.pixel(x, y)) > 200) ++white;
        EXPECT_GE(white, 4);

        // Every title fits the opened list whole, "Rounded corners" with its check box too.
        QAbstractItemView* list = popup->view();
        popup->showPopup();
        EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
        popup->hidePopup();
    }
}

} // namespace
