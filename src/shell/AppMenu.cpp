#include "core/Layout.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"
#include "core/AppSettings.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <functional>

namespace {

using Handler = std::function<void(QAction*)>;

// A style list entry: its tag is the case's raw value, checked for the live case.
template <class E, class Title>
void addStyleEntries(QMenu* submenu, QList<QAction*>& field, E current, Title titleOf,
                     const std::function<void(QAction*)>& handler,
                     const std::function<void(E)>& beforeEntry = {}) {
    for (E value : allCases<E>()) {
        if (beforeEntry) beforeEntry(value);
        QAction* item = submenu->addAction(titleOf(value));
        item->setData(rawValue(value));
        item->setCheckable(true);
        item->setChecked(value == current);
        QObject::connect(item, &QAction::triggered, submenu, [handler, item] { handler(item); });
        field.append(item);
    }
}

} // namespace

void AppDelegate::buildMenu() {
    appMenu_ = new QMenu();
    appMenu_->setToolTipsVisible(true);
    QMenu* menu = appMenu_;

    // An item whose command has not landed yet (empty handler) is shown disabled.
    auto add = [&](const QString& title, const QKeySequence& key, const Handler& handler) {
        QAction* item = menu->addAction(title);
        if (!key.isEmpty()) {
            item->setShortcut(key);
            item->setShortcutContext(Qt::ApplicationShortcut);
            menuKeyActions_.append(item);
        }
        if (handler)
            connect(item, &QAction::triggered, this, [handler, item] { handler(item); });
        else
            item->setEnabled(false);
        return item;
    };
    auto toggle = [&](const QString& title, bool state, const Handler& handler) {
        QAction* item = add(title, {}, handler);
        item->setCheckable(true);
        item->setChecked(state);
        return item;
    };
    auto command = [this](void (AppDelegate::*operation)()) -> Handler {
        return [this, operation](QAction*) { (this->*operation)(); };
    };
    auto senderCommand = [this](void (AppDelegate::*operation)(QAction*)) -> Handler {
        return [this, operation](QAction* item) { (this->*operation)(item); };
    };
    const Handler later; // the command belongs to a feature that is not built yet

    add(QStringLiteral("Show Screenshots"), QKeySequence(Qt::CTRL | Qt::Key_O),
        command(&AppDelegate::showScreenshots));
    toggle(QStringLiteral("Ask Where to Save"), askWhereToSave(),
           senderCommand(&AppDelegate::toggleAskWhereToSave));
    menu->addSeparator();

    QMenu* canvasMenu = menu->addMenu(QStringLiteral("Canvas Size"));
    addStyleEntries<CanvasSize>(
        canvasMenu, canvasMenuItems, style.canvas, [](CanvasSize c) { return menuTitle(c); },
        senderCommand(&AppDelegate::canvasMenuChanged));
    QMenu* backdropMenu = menu->addMenu(QStringLiteral("Backdrop"));
    addStyleEntries<Backdrop>(
        backdropMenu, backdropMenuItems, style.backdrop, [](Backdrop b) { return title(b); },
        senderCommand(&AppDelegate::backdropMenuChanged),
        [backdropMenu](Backdrop b) {
            if (b == Backdrop::solidWhite || b == Backdrop::custom) backdropMenu->addSeparator();
        });
    backdropMenu->addSeparator();
    roundedMenuItem = backdropMenu->addAction(QStringLiteral("Rounded Corners"));
    roundedMenuItem->setCheckable(true);
    roundedMenuItem->setChecked(style.roundedBackdrop);
    connect(roundedMenuItem, &QAction::triggered, this, [this] { toggleRoundedBackdrop(); });
    QMenu* finishMenu = menu->addMenu(QStringLiteral("Frame Finish"));
    addStyleEntries<FrameFinish>(
        finishMenu, finishMenuItems, style.finish, [](FrameFinish f) { return title(f); },
        senderCommand(&AppDelegate::finishMenuChanged));
    QMenu* modelMenu = menu->addMenu(QStringLiteral("iPhone Model"));
    addStyleEntries<ModelPreset>(
        modelMenu, modelMenuItems, style.model, [](ModelPreset m) { return title(m); },
        senderCommand(&AppDelegate::modelMenuChanged));
    islandMenuItem =
        toggle(QStringLiteral("Dynamic Island"), style.island, senderCommand(&AppDelegate::toggleIsland));
    add(QStringLiteral("Custom Backdrop Color…"), {}, command(&AppDelegate::pickCustomBackdropColor));
    menu->addSeparator();

    add(QStringLiteral("Import Screenshots…"), QKeySequence(Qt::CTRL | Qt::Key_I),
        command(&AppDelegate::importScreenshots));
    add(QStringLiteral("Edit Last Capture…"), QKeySequence(Qt::Key_E), later);
    add(QStringLiteral("Open Image in Editor…"), {}, later);
    menu->addSeparator();

    add(QStringLiteral("Capture History…"), {}, later);
    add(QStringLiteral("Grab Text from Last Capture…"), {}, later);
    add(QStringLiteral("Auto-Redact Last Capture…"), {}, later);
    add(QStringLiteral("Auto Backdrop from Last Capture"), {}, later);
    add(QStringLiteral("Snap Frame to Front Window"), {}, command(&AppDelegate::snapFrameToFrontWindow));
    add(QStringLiteral("Capture Front Window…"), {}, command(&AppDelegate::captureFrontWindow));
    add(QStringLiteral("Balance Frame"), {}, command(&AppDelegate::balanceFrame));
    add(QStringLiteral("Pick Color from Screen…"), {}, later);
    globalHotkeyMenuItem = toggle(QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"),
                                  globalHotkeyEnabled(), senderCommand(&AppDelegate::toggleGlobalHotkey));
    add(QStringLiteral("Record Framed Video…"), {}, later);
    add(QStringLiteral("Export Last Video as GIF…"), {}, later);
    toggle(QStringLiteral("Scene Snap"), false, later);
    add(QStringLiteral("Export App Store Set…"), {}, later);
    add(QStringLiteral("Multi-Phone Stage…"), {}, later);
    add(QStringLiteral("Export Session Story…"), {}, later);
    if (SHOW_UNPROVEN_FEATURES) add(QStringLiteral("Auto-Blur Faces in Last Capture… (UNPROVEN)"), {}, later);
    add(QStringLiteral("Export Tilted Frame…"), {}, later);
    add(QStringLiteral("Batch Frame Folder…"), {}, command(&AppDelegate::batchFrameFolder));
    add(QStringLiteral("Search Captures by Text…"), {}, later);
    add(QStringLiteral("Rebuild Text Index…"), {}, later);
    autoCopyMenuItem = toggle(QStringLiteral("Auto-Copy Captures to Clipboard"), autoCopyCaptures(),
                              senderCommand(&AppDelegate::toggleAutoCopyCaptures));
    screenshotWatch_->watchScreenshotsMenuItem = toggle(QStringLiteral("Frame New Screenshots"), watchScreenshots(),
                                      senderCommand(&AppDelegate::toggleWatchScreenshots));
    screenshotWatch_->watchScreenshotsMenuItem->setToolTip(
        QStringLiteral("When on, every new screenshot opens here so you can pick a size and background"));
    menu->addSeparator();

    add(QStringLiteral("Select Content"), QKeySequence(Qt::CTRL | Qt::Key_S),
        command(&AppDelegate::selectContent));
    add(QStringLiteral("Fit to Window Underneath"), QKeySequence(Qt::CTRL | Qt::Key_F),
        command(&AppDelegate::smartFit));
    add(QStringLiteral("Rotate 90°"), QKeySequence(Qt::CTRL | Qt::Key_R), command(&AppDelegate::rotatePhone));
    add(QStringLiteral("Make Smaller"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
        command(&AppDelegate::makeSmaller));
    add(QStringLiteral("Make Larger"), QKeySequence(Qt::CTRL | Qt::Key_Equal),
        command(&AppDelegate::makeLarger));
    add(QStringLiteral("Reset Default Size"), QKeySequence(Qt::CTRL | Qt::Key_0),
        command(&AppDelegate::resetDefaultSize));
    menu->addSeparator();

    add(QStringLiteral("Quit Caselume"), QKeySequence(Qt::CTRL | Qt::Key_Q),
        [](QAction*) { QApplication::quit(); });
}

void AppDelegate::installMenuKeys(QWidget* target) {
    // Application-wide keys count only while a visible widget carries them, so every
    // Caselume window carries them all.
    target->addActions(menuKeyActions_);
}
