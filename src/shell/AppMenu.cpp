// The application menu: the rows every feature registers in the command table, laid
// out in the menu's order with separators between its sections.
#include "shell/AppMenu.h"
#include "capture/CaptureRoad.h"
#include "capture/ContentFitting.h"
#include "capture/FramingRuns.h"
#include "capture/ScreenshotWatchControl.h"
#include "core/CommandTable.h"
#include "core/Layout.h"
#include "library/CaptureLibrary.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"
#include "shell/AppDelegate.h"
#include "shell/FrameWindowController.h"
#include "tools/backdrop/BackdropColorTools.h"
#include "tools/markup/MarkupEditorController.h"
#include "tools/lastcapture/LastCaptureTools.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <functional>

// The order here is the order on screen, whatever order the features register in. Listing a row
// does not make it appear: buildMenu passes over a row that has no command in the table.
std::vector<std::vector<MenuRow>> appMenuSections() {
    using enum MenuRow;
    std::vector<MenuRow> tools = {
        captureHistory,         grabTextFromLastCapture, autoRedactLastCapture, autoBackdropFromLastCapture,
        snapFrameToFrontWindow, captureFrontWindow,      balanceFrame,          pickColorFromScreen,
        globalCaptureHotkey,    recordFramedVideo,       exportLastVideoAsGIF,  sceneSnap,
        exportAppStoreSet,      multiPhoneStage,         exportSessionStory};
    // The list is built in steps so that this optional row lands between exportSessionStory and
    // exportTiltedFrame.
    if (SHOW_UNPROVEN_FEATURES) tools.push_back(autoBlurFacesInLastCapture);
    tools.insert(tools.end(), {exportTiltedFrame, batchFrameFolder, searchCapturesByText, rebuildTextIndex,
                               autoCopyCaptures, frameNewScreenshots});
    return {
        {showScreenshots, askWhereToSave},
        {canvasSize, backdrop, frameFinish, iPhoneModel, dynamicIsland, customBackdropColor},
        {importScreenshots, editLastCapture, openImageInEditor},
        tools,
        {selectContent, fitToWindowUnderneath, rotate, makeSmaller, makeLarger, resetDefaultSize},
        {quit},
    };
}

// Fills the command table first and only then walks the sections, because a row is looked up as it
// is laid out. It must run before the frame window is built: buildWindow passes its window to
// installMenuKeys, which hands over only the key actions gathered by then.
void AppDelegate::buildMenu() {
    frame_->registerCommands(commandTable_);
    framingRuns_->registerCommands(commandTable_);
    contentFitting_->registerCommands(commandTable_);
    captureRoad_->registerCommands(commandTable_);
    screenshotWatch_->registerCommands(commandTable_);
    library_->registerCommands(commandTable_);
    markupEditor_->registerCommands(commandTable_);
    backdropColorTools_->registerCommands(commandTable_);
    lastCaptureTools_->registerCommands(commandTable_);
    recordingControls_->registerCommands(commandTable_);
    sceneSnap_->registerCommands(commandTable_);
    commandTable_.add(MenuRow::quit, {.title = QStringLiteral("Quit Caselume"),
                                      .key = QKeySequence(Qt::CTRL | Qt::Key_Q),
                                      .handler = [this](QAction*) { quitApplication(); }});

    appMenu_ = std::make_unique<QMenu>();
    appMenu_->setToolTipsVisible(true);
    const std::vector<std::vector<MenuRow>> sections = appMenuSections();
    for (const std::vector<MenuRow>& section : sections) {
        // Compares addresses, which works because the loop refers to the elements of `sections`
        // itself. The first section gets no separator, so six sections give five.
        if (&section != &sections.front()) appMenu_->addSeparator();
        for (MenuRow row : section)
            if (const MenuCommand* command = commandTable_.command(row)) addMenuItem(*command);
    }
}

void AppDelegate::addMenuItem(const MenuCommand& command) {
    // A submenu row uses only its title and its filler; the key, handler, check and tool tip below
    // do not apply to it.
    if (command.fillSubmenu) {
        command.fillSubmenu(appMenu_->addMenu(command.title));
        return;
    }
    QAction* item = appMenu_->addAction(command.title);
    if (!command.key.isEmpty()) {
        item->setShortcut(command.key);
        item->setShortcutContext(Qt::ApplicationShortcut);
        // Kept for installMenuKeys, which puts these same actions on the windows, so a key press
        // and a menu click both arrive as `triggered`.
        menuKeyActions_.append(item);
    }
    // The handler is copied, so the connection does not lean on the command's storage. Qt flips a
    // checkable item before `triggered`, so the handler sees the new check state.
    connect(item, &QAction::triggered, this, [handler = command.handler, item] { handler(item); });
    item->setCheckable(command.checkable);
    // Setting the check emits `toggled`, not `triggered`, so building the menu runs no handler.
    item->setChecked(command.checkable && command.checked);
    if (!command.toolTip.isEmpty()) item->setToolTip(command.toolTip);
    if (command.keptIn) *command.keptIn = item;
}

void AppDelegate::installMenuKeys(QWidget* target) {
    // Application-wide keys count only while a visible widget carries them, so every
    // Caselume window carries them all.
    target->addActions(menuKeyActions_);
    // A destroyed window leaves a null pointer behind; dropping those here keeps the list from
    // growing with each window opened and closed.
    caselumeWindows_.removeIf([](const QPointer<QWidget>& gone) { return gone.isNull(); });
    caselumeWindows_.append(target);
}
