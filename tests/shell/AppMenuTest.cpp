/*
 * Checks the application menu of a started app against the frame it controls. Each test starts the
 * app through the fixture, then reads QAction objects from the menu, its submenus or the controls
 * the frame keeps, and compares titles, keys, check marks and grouping with expected values.
 * Settings have to be stored before the start, because the check marks are compared right after
 * it. The last test goes the other way: real mouse events open the menu from the bar and pick a
 * row, and the frame's style has to follow.
 */
#include "shell/BarView.h"
#include "shell/ShellFixture.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QTest>

namespace {

using AppMenu = ShellFixture;

// The expected state of one menu entry, compared field by field with the QAction at the same
// position. The defaults describe a plain command, so a row names only what differs from that.
struct Row {
    QString title; // empty for a separator
    QString key;   // portable text of the key equivalent
    // True in each row below, separators included, since a separator's action is enabled as well.
    bool enabled;
    // Check mark for a fresh user: none for items without one.
    std::optional<bool> checked = std::nullopt;
    // Tells only whether the action carries a submenu; the entries inside are compared in the
    // style submenu test.
    bool submenu = false;
};

// An empty title serves two comparisons: it marks the row as a separator and equals the empty text
// that the separator's action returns.
const QString separator;

// Compares the complete menu by position, so adding, removing or moving an item means changing
// this table at the same place.
TEST_F(AppMenu, RowsInOrderWithKeysStatesAndCheckMarksForAFreshUser) {
    start();
    const std::vector<Row> rows = {
        {"Show Screenshots", "Ctrl+O", true},
        {"Ask Where to Save", "", true, true},
        {separator, "", true},
        {"Canvas Size", "", true, std::nullopt, true},
        {"Backdrop", "", true, std::nullopt, true},
        {"Frame Finish", "", true, std::nullopt, true},
        {"iPhone Model", "", true, std::nullopt, true},
        {"Dynamic Island", "", true, false},
        {"Custom Backdrop Color…", "", true},
        {separator, "", true},
        {"Import Screenshots…", "Ctrl+I", true},
        {"Edit Last Capture…", "E", true},
        {"Open Image in Editor…", "", true},
        {separator, "", true},
        {"Capture History…", "", true},
        {"Grab Text from Last Capture…", "", true},
        {"Auto-Redact Last Capture…", "", true},
        {"Auto Backdrop from Last Capture", "", true},
        {"Snap Frame to Front Window", "", true},
        {"Capture Front Window…", "", true},
        {"Balance Frame", "", true},
        {"Pick Color from Screen…", "", true},
        {"Global Capture Hotkey (Ctrl+Alt+Super+M)", "", true, false},
        {"Record Framed Video…", "", true},
        {"Export Last Video as GIF…", "", true},
        {"Scene Snap", "", true, false},
        {"Export App Store Set…", "", true},
        {"Multi-Phone Stage…", "", true},
        {"Export Session Story…", "", true},
        // The face-blur item is built only with SHOW_UNPROVEN_FEATURES, which is off.
        {"Export Tilted Frame…", "", true},
        {"Batch Frame Folder…", "", true},
        {"Search Captures by Text…", "", true},
        {"Rebuild Text Index…", "", true},
        {"Auto-Copy Captures to Clipboard", "", true, true},
        {"Frame New Screenshots", "", true, false},
        {separator, "", true},
        {"Select Content", "Ctrl+S", true},
        {"Fit to Window Underneath", "Ctrl+F", true},
        {"Rotate 90°", "Ctrl+R", true},
        {"Make Smaller", "Ctrl+-", true},
        {"Make Larger", "Ctrl+=", true},
        {"Reset Default Size", "Ctrl+0", true},
        {separator, "", true},
        {"Quit Caselume", "Ctrl+Q", true},
    };
    const QList<QAction*> items = delegate->applicationMenu()->actions();
    // Stops the test on a different count, because the loop indexes the actions by row number and
    // would otherwise run past the end of a shorter list.
    ASSERT_EQ(items.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const QAction* item = items[qsizetype(i)];
        // Names the row in a failure, counted from 1: index 0 reads "row 1 Show Screenshots". The
        // number is what identifies separators, which have no title.
        SCOPED_TRACE(QStringLiteral("row %1 %2").arg(i + 1).arg(row.title).toStdString());
        EXPECT_EQ(item->isSeparator(), row.title.isEmpty());
        EXPECT_EQ(item->text(), row.title);
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), row.key);
        EXPECT_EQ(item->isEnabled(), row.enabled);
        // An item without a check mark and an unchecked item are different things: nullopt expects
        // a non-checkable action, false a checkable one that is off.
        EXPECT_EQ(item->isCheckable(), row.checked.has_value());
        if (row.checked) {
            EXPECT_EQ(item->isChecked(), *row.checked);
        }
        EXPECT_EQ(item->menu() != nullptr, row.submenu);
    }
    EXPECT_EQ(
        delegate->screenshotWatch().watchScreenshotsMenuItem()->toolTip(),
        QStringLiteral("When on, every new screenshot opens here so you can pick a size and background"));
    // The frame keeps the Auto-Copy item it registered.
    const MenuCommand* autoCopy = delegate->commandTable().command(MenuRow::autoCopyCaptures);
    // Tests the command, its pointer to the place that keeps the item, and the item itself, in
    // that order, before the next line dereferences all of them.
    ASSERT_TRUE(autoCopy && autoCopy->keptIn && *autoCopy->keptIn);
    EXPECT_EQ((*autoCopy->keptIn)->text(), QStringLiteral("Auto-Copy Captures to Clipboard"));
}

// For Ask Where to Save, Auto-Copy and Dynamic Island the stored values are the opposite of a
// fresh user's, so a start that ignored the settings would fail here.
TEST_F(AppMenu, StoredSettingsSetTheCheckMarks) {
    settings.setBoolean(QStringLiteral("askWhereToSave"), false);
    settings.setBoolean(QStringLiteral("autoCopyCaptures"), false);
    settings.setBoolean(QStringLiteral("watchScreenshots"), true);
    StyleConfig stored;
    stored.island = true;
    stored.roundedBackdrop = true;
    // Writes the style into the same settings the fixture starts with, so it has to come before
    // the start.
    stored.save(settings);
    start();
    EXPECT_FALSE(menuItem(QStringLiteral("Ask Where to Save"))->isChecked());
    EXPECT_FALSE(menuItem(QStringLiteral("Auto-Copy Captures to Clipboard"))->isChecked());
    EXPECT_TRUE(delegate->screenshotWatch().watchScreenshotsMenuItem()->isChecked());
    EXPECT_TRUE(delegate->frame().styleControls().islandMenuItem->isChecked());
    EXPECT_TRUE(delegate->frame().styleControls().roundedMenuItem->isChecked());
}

// A style submenu's entries: title ("-" for a separator) and tag (-1 for none).
struct Entry {
    QString title;
    int tag;
};

// Flattens a submenu into comparable values in menu order. An action without data gets -1, which
// keeps it apart from a real tag of 0.
std::vector<Entry> entries(QMenu* submenu) {
    std::vector<Entry> out;
    for (QAction* item : submenu->actions())
        out.push_back({item->isSeparator() ? QStringLiteral("-") : item->text(),
                       item->data().isValid() ? item->data().toInt() : -1});
    return out;
}

// Returns all checked titles, so comparing with a list of one title also proves that nothing else
// in the submenu is checked.
QStringList checkedTitles(QMenu* submenu) {
    QStringList out;
    for (QAction* item : submenu->actions())
        if (item->isChecked()) out << item->text();
    return out;
}

TEST_F(AppMenu, StyleSubmenusCarryTagsAndCheckTheLiveStyle) {
    start();
    QMenu* canvas = menuItem(QStringLiteral("Canvas Size"))->menu();
    QMenu* backdrop = menuItem(QStringLiteral("Backdrop"))->menu();
    QMenu* finish = menuItem(QStringLiteral("Frame Finish"))->menu();
    QMenu* model = menuItem(QStringLiteral("iPhone Model"))->menu();

    const std::vector<Entry> canvasEntries = entries(canvas);
    ASSERT_EQ(canvasEntries.size(), 6u);
    // An entry's position, its tag and the numeric value of its CanvasSize are the same number
    // here, 0 to 5.
    for (int raw = 0; raw < 6; ++raw) {
        EXPECT_EQ(canvasEntries[size_t(raw)].tag, raw);
        EXPECT_EQ(canvasEntries[size_t(raw)].title, menuTitle(CanvasSize(raw)));
    }

    // 32 backdrops, separators before "White" (19) and "Custom" (31), then a separator
    // and "Rounded Corners" without a tag.
    const std::vector<Entry> backdropEntries = entries(backdrop);
    // 32 backdrops, three separators and Rounded Corners make 36. Each separator shifts the tags
    // behind it: tag 18 is at index 18, tag 19 at index 20, and tag 31 at index 33.
    ASSERT_EQ(backdropEntries.size(), 36u);
    EXPECT_EQ(backdropEntries[18].tag, 18);
    EXPECT_EQ(backdropEntries[19].title, QStringLiteral("-"));
    EXPECT_EQ(backdropEntries[20].tag, 19);
    EXPECT_EQ(backdropEntries[32].title, QStringLiteral("-"));
    EXPECT_EQ(backdropEntries[33].tag, 31);
    EXPECT_EQ(backdropEntries[33].title, title(Backdrop::custom));
    EXPECT_EQ(backdropEntries[34].title, QStringLiteral("-"));
    EXPECT_EQ(backdropEntries[35].title, QStringLiteral("Rounded Corners"));
    EXPECT_EQ(backdropEntries[35].tag, -1);
    const StyleControls& controls = delegate->frame().styleControls();
    EXPECT_EQ(controls.backdropMenuItems.size(), 32);
    EXPECT_EQ(controls.roundedMenuItem->text(), QStringLiteral("Rounded Corners"));

    const std::vector<Entry> modelEntries = entries(model);
    ASSERT_EQ(modelEntries.size(), 4u);
    EXPECT_EQ(modelEntries[3].tag, 3);
    EXPECT_EQ(entries(finish).size(), 5u);
    EXPECT_EQ(checkedTitles(canvas), QStringList{menuTitle(CanvasSize::auto_)});
    // Rounded Corners is in this submenu too, so this also expects it to be unchecked for a fresh
    // user.
    EXPECT_EQ(checkedTitles(backdrop), QStringList{title(Backdrop::none)});
    EXPECT_EQ(checkedTitles(finish), QStringList{QStringLiteral("Black")});
    EXPECT_EQ(checkedTitles(model), QStringList{QStringLiteral("iPhone 16")});

    // One choice of several: radio items, each list its own exclusive group; Rounded
    // Corners stays a check box of its own.
    for (const QList<QAction*>* items : {&controls.canvasMenuItems, &controls.backdropMenuItems,
                                         &controls.finishMenuItems, &controls.modelMenuItems}) {
        QActionGroup* group = items->first()->actionGroup();
        // Has to stop the test, since the group is dereferenced next.
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
        // Equal lists mean the group holds exactly these items in this order, so no two of the
        // four lists can share a group.
        EXPECT_EQ(group->actions(), *items);
    }
    EXPECT_EQ(controls.roundedMenuItem->actionGroup(), nullptr);
}

TEST_F(AppMenu, KeysWorkWhileTheFrameIsTheActiveWindowAndEStaysBare) {
    start();
    // Qt triggers a shortcut only for an action that belongs to a widget, so the frame's window
    // has to carry the menu's actions itself.
    const QList<QAction*> carried = delegate->frame().window()->actions();
    for (const char* title : {"Show Screenshots", "Make Larger", "Edit Last Capture…", "Quit Caselume"})
        EXPECT_TRUE(carried.contains(menuItem(QString::fromUtf8(title)))) << title;
    // With this context a key works while any window of the application is active, not just the
    // one carrying the action.
    for (QAction* item : carried)
        EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut) << item->text().toStdString();
    // The key sequence is E with no modifier.
    EXPECT_EQ(menuItem(QStringLiteral("Edit Last Capture…"))->shortcut(), QKeySequence(Qt::Key_E));
}

// Besides the tray's, the menu's one way in where the desktop has no global menu bar: a
// right-click on the frame opens it at the pointer, and its rows work from there.
TEST_F(AppMenu, ARightClickOnTheFrameOpensTheMenuAtThePointer) {
    AppDelegate& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame().window()));
    BarView* bar = app.frame().barView();
    // Scans the bar's middle row from the left, 2 pixels inside its ends, and keeps the first
    // point not covered by a child widget, so the click reaches the bar and not a control.
    std::optional<QPoint> free;
    for (int x = 2; x < bar->width() - 2 && !free; ++x)
        if (!bar->childAt(x, bar->height() / 2)) free = QPoint(x, bar->height() / 2);
    ASSERT_TRUE(free) << "the bar has a spot without a control";
    // Through the window, as the window system hands Qt the click.
    QTest::mouseClick(app.frame().window()->windowHandle(), Qt::RightButton, {},
                      bar->mapTo(app.frame().window(), *free));

    QMenu* menu = app.applicationMenu();
    // The popup may appear only after events are processed, hence the wait; the exposure wait that
    // follows makes sure it is on screen before its geometry is read and it is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QPoint pointer = bar->mapToGlobal(*free);
    // The extra pixel on each side accepts a menu whose edge or corner lies right beside the
    // pointer.
    EXPECT_TRUE(menu->geometry().adjusted(-1, -1, 1, 1).contains(pointer))
        << "menu at " << menu->x() << "," << menu->y() << ", pointer at " << pointer.x() << ","
        << pointer.y();

    QAction* island = menuItem(QStringLiteral("Dynamic Island"));
    ASSERT_TRUE(island);
    // Starting from off makes the single click below a switch to on, which the final checks rely
    // on.
    ASSERT_FALSE(app.frame().style().island);
    // The action's rectangle is in the menu's own coordinates, which is what a click sent to the
    // menu widget expects.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(island).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    EXPECT_TRUE(island->isChecked());
    EXPECT_TRUE(app.frame().style().island) << "the phone shows its island";
}

} // namespace
