// The application menu: the rows every feature registers in the command table, laid
// out in the menu's order with separators between its sections.
#include "shell/AppMenu.h"
#include "core/AppSettings.h"
#include "core/CommandTable.h"
#include "core/Layout.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <functional>

std::vector<std::vector<MenuRow>> appMenuSections() {
    using enum MenuRow;
    std::vector<MenuRow> tools = {
        captureHistory,         grabTextFromLastCapture, autoRedactLastCapture, autoBackdropFromLastCapture,
        snapFrameToFrontWindow, captureFrontWindow,      balanceFrame,          pickColorFromScreen,
        globalCaptureHotkey,    recordFramedVideo,       exportLastVideoAsGIF,  sceneSnap,
        exportAppStoreSet,      multiPhoneStage,         exportSessionStory};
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

void AppDelegate::buildMenu() {
    registerCommands(commandTable_);
    styleControls_->registerCommands(commandTable_);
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

    appMenu_ = std::make_unique<QMenu>();
    appMenu_->setToolTipsVisible(true);
    const std::vector<std::vector<MenuRow>> sections = appMenuSections();
    for (const std::vector<MenuRow>& section : sections) {
        if (&section != &sections.front()) appMenu_->addSeparator();
        for (MenuRow row : section)
            if (const MenuCommand* command = commandTable_.command(row)) addMenuItem(*command);
    }
}

void AppDelegate::addMenuItem(const MenuCommand& command) {
    if (command.fillSubmenu) {
        command.fillSubmenu(appMenu_->addMenu(command.title));
        return;
    }
    QAction* item = appMenu_->addAction(command.title);
    if (!command.key.isEmpty()) {
        item->setShortcut(command.key);
        item->setShortcutContext(Qt::ApplicationShortcut);
        menuKeyActions_.append(item);
    }
    connect(item, &QAction::triggered, this, [handler = command.handler, item] { handler(item); });
    item->setCheckable(command.checkable);
    item->setChecked(command.checkable && command.checked);
    if (!command.toolTip.isEmpty()) item->setToolTip(command.toolTip);
    if (command.keptIn) *command.keptIn = item;
}

void AppDelegate::registerCommands(CommandTable& table) {
    using enum MenuRow;
    auto command = [this](void (AppDelegate::*operation)()) {
        return [this, operation](QAction*) { (this->*operation)(); };
    };
    auto senderCommand = [this](void (AppDelegate::*operation)(QAction*)) {
        return [this, operation](QAction* item) { (this->*operation)(item); };
    };
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

    table.add(showScreenshots, {.title = QStringLiteral("Show Screenshots"),
                                .key = ctrl(Qt::Key_O),
                                .handler = command(&AppDelegate::showScreenshots)});
    table.add(askWhereToSave, {.title = QStringLiteral("Ask Where to Save"),
                               .handler = senderCommand(&AppDelegate::toggleAskWhereToSave),
                               .checkable = true,
                               .checked = this->askWhereToSave()});
    table.add(globalCaptureHotkey, {.title = QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"),
                                    .handler = senderCommand(&AppDelegate::toggleGlobalHotkey),
                                    .checkable = true,
                                    .checked = globalHotkeyEnabled(),
                                    .keptIn = &globalHotkeyMenuItem});
    table.add(autoCopyCaptures, {.title = QStringLiteral("Auto-Copy Captures to Clipboard"),
                                 .handler = senderCommand(&AppDelegate::toggleAutoCopyCaptures),
                                 .checkable = true,
                                 .checked = this->autoCopyCaptures(),
                                 .keptIn = &autoCopyMenuItem});
    table.add(rotate, {.title = QStringLiteral("Rotate 90°"),
                       .key = ctrl(Qt::Key_R),
                       .handler = command(&AppDelegate::rotatePhone)});
    table.add(makeSmaller, {.title = QStringLiteral("Make Smaller"),
                            .key = ctrl(Qt::Key_Minus),
                            .handler = command(&AppDelegate::makeSmaller)});
    table.add(makeLarger, {.title = QStringLiteral("Make Larger"),
                           .key = ctrl(Qt::Key_Equal),
                           .handler = command(&AppDelegate::makeLarger)});
    table.add(resetDefaultSize, {.title = QStringLiteral("Reset Default Size"),
                                 .key = ctrl(Qt::Key_0),
                                 .handler = command(&AppDelegate::resetDefaultSize)});
    table.add(quit, {.title = QStringLiteral("Quit Caselume"),
                     .key = ctrl(Qt::Key_Q),
                     .handler = [this](QAction*) { quitApplication(); }});
}

void AppDelegate::installMenuKeys(QWidget* target) {
    // Application-wide keys count only while a visible widget carries them, so every
    // Caselume window carries them all.
    target->addActions(menuKeyActions_);
    caselumeWindows_.removeIf([](const QPointer<QWidget>& gone) { return gone.isNull(); });
    caselumeWindows_.append(target);
}
