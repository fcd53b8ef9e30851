// The command table behind the application menu: every row is registered by its
// feature, and the layout walks them in the menu's order with their keys.
#include "core/Layout.h"
#include "shell/AppMenu.h"
#include "shell/ShellFixture.h"

#include <QKeySequence>

namespace {

using CommandTableTest = ShellFixture;

// One menu row as the table must hold it. An empty key means the row has no shortcut, and handled
// is compared in both directions, so a submenu row that gained a handler would fail as well.
struct Expected {
    QString title;
    QString key;  // portable text of the key
    bool handled; // a handler is registered (every row but a submenu row)
};

TEST_F(CommandTableTest, EveryMenuRowInOrderWithItsKey) {
    AppDelegate& app = start();
    // The outer list is the menu's sections and the inner one the rows of a section, both in
    // display order. Rows are matched by position, so a row added to or moved in the layout needs
    // the same change here.
    const std::vector<std::vector<Expected>> sections = {
        {{"Show Screenshots", "Ctrl+O", true}, {"Ask Where to Save", "", true}},
        {{"Canvas Size", "", false},
         {"Backdrop", "", false},
         {"Frame Finish", "", false},
         {"iPhone Model", "", false},
         {"Dynamic Island", "", true},
         {"Custom Backdrop Color…", "", true}},
        {{"Import Screenshots…", "Ctrl+I", true},
         {"Edit Last Capture…", "E", true},
         {"Open Image in Editor…", "", true}},
        {{"Capture History…", "", true},
         {"Grab Text from Last Capture…", "", true},
         {"Auto-Redact Last Capture…", "", true},
         {"Auto Backdrop from Last Capture", "", true},
         {"Snap Frame to Front Window", "", true},
         {"Capture Front Window…", "", true},
         {"Balance Frame", "", true},
         {"Pick Color from Screen…", "", true},
         {"Global Capture Hotkey (Ctrl+Alt+Super+M)", "", true},
         {"Record Framed Video…", "", true},
         {"Export Last Video as GIF…", "", true},
         {"Scene Snap", "", true},
         {"Export App Store Set…", "", true},
         {"Multi-Phone Stage…", "", true},
         {"Export Session Story…", "", true},
         {"Export Tilted Frame…", "", true},
         {"Batch Frame Folder…", "", true},
         {"Search Captures by Text…", "", true},
         {"Rebuild Text Index…", "", true},
         {"Auto-Copy Captures to Clipboard", "", true},
         {"Frame New Screenshots", "", true}},
        {{"Select Content", "Ctrl+S", true},
         {"Fit to Window Underneath", "Ctrl+F", true},
         {"Rotate 90°", "Ctrl+R", true},
         {"Make Smaller", "Ctrl+-", true},
         {"Make Larger", "Ctrl+=", true},
         {"Reset Default Size", "Ctrl+0", true}},
        {{"Quit Caselume", "Ctrl+Q", true}},
    };
    const std::vector<std::vector<MenuRow>> layout = appMenuSections();
    // Both size checks are fatal because the loops index the layout with the positions of this
    // table. A shorter layout would otherwise be read past its end.
    ASSERT_EQ(layout.size(), sections.size());
    for (size_t s = 0; s < sections.size(); ++s) {
        ASSERT_EQ(layout[s].size(), sections[s].size()) << "section " << s + 1;
        for (size_t r = 0; r < sections[s].size(); ++r) {
            const Expected& expected = sections[s][r];
            SCOPED_TRACE(expected.title.toStdString());
            // The layout holds only MenuRow values. Title, key and handler come from the command
            // registered for that value, so a row that is laid out but never registered gives null
            // and ends the test.
            const MenuCommand* command = app.commandTable().command(layout[s][r]);
            ASSERT_TRUE(command);
            EXPECT_EQ(command->title, expected.title);
            // Portable text spells a key the same on every platform and in every language, so the
            // expected strings can be fixed.
            EXPECT_EQ(command->key.toString(QKeySequence::PortableText), expected.key);
            EXPECT_EQ(bool(command->handler), expected.handled);
            // The four style rows fill their submenus instead of answering a command.
            const bool styleList = s == 1 && r < 4;
            // Equality also demands that the other rows have no submenu filler. In the second
            // section, rows 0 to 3 need one, while Dynamic Island and Custom Backdrop Color… (4
            // and 5) must have a handler instead.
            EXPECT_EQ(bool(command->fillSubmenu), styleList);
        }
    }
}

// Registration and layout are checked apart: the command must exist whatever the flag says, and
// only its place in the menu follows SHOW_UNPROVEN_FEATURES.
TEST_F(CommandTableTest, TheFaceBlurRowIsRegisteredButLaidOutOnlyWithTheBuildFlag) {
    AppDelegate& app = start();
    const MenuCommand* faceBlur = app.commandTable().command(MenuRow::autoBlurFacesInLastCapture);
    ASSERT_TRUE(faceBlur);
    EXPECT_EQ(faceBlur->title, "Auto-Blur Faces in Last Capture… (UNPROVEN)");
    bool laidOut = false;
    for (const std::vector<MenuRow>& section : appMenuSections())
        laidOut = laidOut || std::find(section.begin(), section.end(), MenuRow::autoBlurFacesInLastCapture) !=
                                 section.end();
    EXPECT_EQ(laidOut, SHOW_UNPROVEN_FEATURES);
}

} // namespace
