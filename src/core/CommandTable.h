#pragma once
// The application menu's command table: each feature registers the rows it answers
// (title, key, handler, check mark, enabled); the menu lays the rows out in its own order.
// Main thread.
#include <QKeySequence>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMenu;

// Every row of the application menu.
enum class MenuRow {
    showScreenshots,
    askWhereToSave,
    canvasSize,
    backdrop,
    frameFinish,
    iPhoneModel,
    dynamicIsland,
    customBackdropColor,
    importScreenshots,
    editLastCapture,
    openImageInEditor,
    captureHistory,
    grabTextFromLastCapture,
    autoRedactLastCapture,
    autoBackdropFromLastCapture,
    snapFrameToFrontWindow,
    captureFrontWindow,
    balanceFrame,
    pickColorFromScreen,
    globalCaptureHotkey,
    recordFramedVideo,
    exportLastVideoAsGIF,
    sceneSnap,
    exportAppStoreSet,
    multiPhoneStage,
    exportSessionStory,
    autoBlurFacesInLastCapture,
    exportTiltedFrame,
    batchFrameFolder,
    searchCapturesByText,
    rebuildTextIndex,
    autoCopyCaptures,
    frameNewScreenshots,
    selectContent,
    fitToWindowUnderneath,
    rotate,
    makeSmaller,
    makeLarger,
    resetDefaultSize,
    quit,
};

struct MenuCommand {
    QString title{};
    // Works while any window of the application is active; none for most rows.
    QKeySequence key{};
    // Gets the row's item. Every row but a submenu row has one.
    std::function<void(QAction*)> handler{};
    bool checkable = false;
    // The check mark when the menu is built.
    bool checked = false;
    QString toolTip{};
    // For a submenu row: fills the submenu (which has the row's title).
    std::function<void(QMenu*)> fillSubmenu{};
    // Where the feature keeps the row's item, to update it later; may be null.
    QAction** keptIn = nullptr;
};

class CommandTable {
  public:
    // A row registered twice keeps the later command.
    void add(MenuRow row, MenuCommand command) { rows_[row] = std::move(command); }
    // None for a row that nobody registered.
    const MenuCommand* command(MenuRow row) const {
        const auto found = rows_.find(row);
        return found == rows_.end() ? nullptr : &found->second;
    }

  private:
    std::map<MenuRow, MenuCommand> rows_;
};
