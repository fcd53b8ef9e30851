#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "shell/FrameGeometry.h"
#include "shell/ShellFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace {

using StartUp = ShellFixture;

TEST_F(StartUp, EmptySettingsGiveDefaultStyleNoHotKeyAndTheDefaultFrame) {
    AppDelegate& app = start();
    EXPECT_EQ(app.frame().style().model, ModelPreset::iphone16);
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::none);
    // Zero calls, not merely no active hotkey: with the setting absent, start-up must not even try
    // to claim the combination.
    EXPECT_EQ(hotKey->registerCalls, 0);
    EXPECT_EQ(app.frame().registeredHotKey(), nullptr);
    EXPECT_FALSE(app.frame().isLandscape());
    EXPECT_FALSE(app.frame().barAbovePhone());

    ASSERT_NE(app.frame().window(), nullptr);
    EXPECT_TRUE(app.frame().window()->isVisible());
    const std::optional<Rect> visible = visibleFrame(screenOf(app.frame().window()));
    // Stops the test here because the optional is dereferenced below.
    ASSERT_TRUE(visible);
    const Rect frame = globalFrame(app.frame().window());
    EXPECT_EQ(frame.width, MIN_WIDTH);
    EXPECT_NEAR(frame.height, 264 / portraitRatio(ModelPreset::iphone16) + 138, 1.0);
    // Window positions are whole pixels, so a frame whose width differs from the screen's by an
    // odd number sits half a pixel off centre. The tolerance of 1.0 allows for that.
    EXPECT_NEAR(frame.midX(), visible->midX(), 1.0);
    // Vertical centring can only be expected when the frame fits, so the outcome depends on the
    // screen the tests run on.
    if (visible->height >= frame.height) {
        EXPECT_NEAR(frame.midY(), visible->midY(), 1.0);
    } else {
        // Too tall for the screen: the bar (below) stays inside the visible area.
        EXPECT_NEAR(frame.minY(), visible->minY(), 1.0);
    }
    EXPECT_TRUE(label().startsWith(QStringLiteral("Portrait  •  "))) << label().toStdString();
    EXPECT_TRUE(label().endsWith(QStringLiteral("  •  iPhone 16"))) << label().toStdString();
}

TEST_F(StartUp, ThePhoneViewSaysTheBarMovesTheFrame) {
    // The screen area passes clicks through: only the bar drags the frame.
    EXPECT_EQ(start().frame().phoneView()->toolTip(),
              QStringLiteral("Drag the bar to move • Double-click to reset size"));
}

// The style and the hotkey flag are written before start(), since this checks what start-up reads.
// Every value differs from what the empty-settings test finds or expects by default, so a setting
// that was ignored would show.
TEST_F(StartUp, StoredStyleAndHotKeySettingAreTakenUp) {
    StyleConfig stored;
    stored.model = ModelPreset::iphone15;
    stored.canvas = CanvasSize::square;
    stored.finish = FrameFinish::silver;
    stored.save(settings);
    settings.setBoolean(QStringLiteral("globalHotkeyEnabled"), true);

    AppDelegate& app = start();
    EXPECT_EQ(app.frame().style().model, ModelPreset::iphone15);
    EXPECT_EQ(hotKey->registerCalls, 1);
    EXPECT_EQ(app.frame().registeredHotKey(), hotKey);
    EXPECT_TRUE(menuItem(QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"))->isChecked());
    // The popup carries the enum's raw value as item data, so the selection is checked without
    // relying on the item's text.
    EXPECT_EQ(app.frame().styleControls().canvasPopup->currentData().toInt(), rawValue(CanvasSize::square));
    EXPECT_EQ(app.frame().styleControls().framePopup->currentText(), QStringLiteral("Silver"));
    // A chosen canvas adds a last part after the model. With empty settings the label ends at the
    // model name.
    EXPECT_TRUE(label().endsWith(QStringLiteral("  •  iPhone 15  •  Instagram Post")))
        << label().toStdString();
}

TEST_F(StartUp, HideThenReopenShowsTheFrameAgain) {
    AppDelegate& app = start();
    app.frame().button(FrameWindowController::BarButton::hide)->click();
    EXPECT_FALSE(app.frame().window()->isVisible());
    app.applicationShouldHandleReopen();
    EXPECT_TRUE(app.frame().window()->isVisible());
    // With the frame showing, re-opening changes nothing.
    const Rect before = globalFrame(app.frame().window());
    // The geometry is compared as well as visibility, so a re-open that centred or resized a frame
    // already showing would fail.
    app.applicationShouldHandleReopen();
    EXPECT_TRUE(app.frame().window()->isVisible());
    EXPECT_EQ(globalFrame(app.frame().window()), before);
}

TEST_F(StartUp, ReopenCountsOnlyCaselumeWindowsAsVisible) {
    AppDelegate& app = start();
    // A top-level of no window of the user's, as Qt makes one for the tray icon.
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint);
    trayIcon.resize(22, 22);
    // The frame is hidden next, which leaves this widget as a visible top-level window. A re-open
    // that counted every visible top-level would then wrongly leave the frame hidden.
    trayIcon.show();
    app.frame().button(FrameWindowController::BarButton::hide)->click();
    app.applicationShouldHandleReopen();
    EXPECT_TRUE(app.frame().window()->isVisible());

    // An open preview is a window of ours: re-opening then leaves the frame hidden.
    app.frame().button(FrameWindowController::BarButton::hide)->click();
    app.preview().showCapturePreview({.image = QImage(40, 60, QImage::Format_ARGB32)});
    ASSERT_TRUE(app.preview().previewWindow() && app.preview().previewWindow()->isVisible());
    app.applicationShouldHandleReopen();
    EXPECT_FALSE(app.frame().window()->isVisible());
    app.preview().discardPreview();
    // Objects released with deleteLater() normally wait for an event loop. Delivering those events
    // here destroys them before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StartUp, ClosingTheFrameDoesNotQuit) {
    AppDelegate& app = start();
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
    app.frame().window()->close();
    QTest::qWait(50);
    EXPECT_FALSE(quit);
    // Closing has to leave the window object alive, because re-opening shows it again through the
    // same frame controller.
    app.applicationShouldHandleReopen();
    EXPECT_TRUE(app.frame().window()->isVisible());
}

using SettingsToggles = ShellFixture;

// Runs each toggle from an absent key and from a stored false. An absent key counts as true, so
// its first toggle stores false.
TEST_F(SettingsToggles, InvertTheStoredValueSetTheCheckAndFlash) {
    struct Row {
        const char* name;
        QString item;
        QString key;
        std::optional<bool> stored;
        bool after;
        QString message;
    };
    const QString autoCopy = QStringLiteral("Auto-Copy Captures to Clipboard");
    const QString askWhere = QStringLiteral("Ask Where to Save");
    const Row rows[] = {
        {"auto-copy absent", autoCopy, "autoCopyCaptures", std::nullopt, false,
         "Captures will NOT copy to clipboard"},
        {"auto-copy off", autoCopy, "autoCopyCaptures", false, true, "Captures will copy to clipboard"},
        {"ask absent", askWhere, "askWhereToSave", std::nullopt, false, "Saving to last folder"},
        {"ask off", askWhere, "askWhereToSave", false, true, "Will ask where to save"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's delegate goes first, so that it does not outlive the settings store
        // replaced on the next line.
        delegate.reset();
        // Each row gets a file of its own, named after the row, so a value stored by one row
        // cannot turn up in an "absent" row.
        store = std::make_unique<Settings>(dir.filePath(QStringLiteral("%1.conf").arg(row.name)));
        Settings& rowSettings = *store;
        if (row.stored) rowSettings.setBoolean(row.key, *row.stored);
        start();
        QAction* item = menuItem(row.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isChecked(), row.stored.value_or(true));
        // The toggle starts from the stored value, not from the check mark.
        item->setChecked(!item->isChecked());
        // trigger() flips a checkable item before its handler runs. In "auto-copy off" the stored
        // value is false and the check was just forced to true, so the flip makes it false.
        // Copying the check mark would store false, while inverting the stored value gives the
        // expected true.
        item->trigger();
        // Comparing optionals makes a key that was never written fail, even where false is
        // expected.
        EXPECT_EQ(rowSettings.boolean(row.key), std::optional<bool>(row.after));
        EXPECT_EQ(item->isChecked(), row.after);
        EXPECT_EQ(label(), row.message);
    }
}

TEST_F(SettingsToggles, FreshUserDefaultsAndTheDefaultOutputFolder) {
    AppDelegate& app = start();
    EXPECT_TRUE(autoCopyCaptures(app.settings()));
    EXPECT_TRUE(askWhereToSave(app.settings()));
    // Not beside the program (a build folder that `make clean` empties), but in Pictures.
    const QString beside = dir.filePath(QStringLiteral("Pictures/Caselume"));
    EXPECT_EQ(screenshotsDirectory(app.platform()), beside);
    // With no save folder stored yet, the last save folder falls back to the default output
    // folder.
    EXPECT_EQ(lastSaveDirectory(app.platform()), beside);
    // The trailing slash is deliberate: the folder must be read back without it.
    setLastSaveDirectory(app.settings(), dir.filePath(QStringLiteral("elsewhere/")));
    EXPECT_EQ(lastSaveDirectory(app.platform()), dir.filePath(QStringLiteral("elsewhere")));

    // Show Screenshots creates and opens the default folder, not the last save folder.
    menuItem(QStringLiteral("Show Screenshots"))->trigger();
    ASSERT_EQ(desktop.openedUrls.size(), 1u);
    EXPECT_EQ(desktop.openedUrls[0], QUrl::fromLocalFile(beside));
    EXPECT_TRUE(QDir(beside).exists());
}

// Checks that the default folder exists by the time a panel opens in it, while a folder the user
// chose is not recreated. The umask of 027 turns the usual 0777 for new directories into 0750,
// which the permission checks at the end look for.
TEST_F(SettingsToggles, PanelsStartingInTheDefaultOutputFolderFindItMade) {
    const mode_t umaskBefore = ::umask(027);
    // The umask belongs to the whole process, so the guard puts it back even when a failed ASSERT
    // returns early.
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    AppDelegate& app = start();
    const QString folder = dir.filePath(QStringLiteral("Pictures/Caselume"));
    // Not even the parent may exist yet. Otherwise the "(made)" entries below would not show that
    // the folder was created.
    ASSERT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Pictures"))));
    // Writes the pending image afresh on each call, so the second save does not depend on what the
    // first preview did with its file.
    auto saveThroughPanel = [&] {
        const QString pending = dir.filePath(QStringLiteral("pending.png"));
        QImage(40, 60, QImage::Format_ARGB32).save(pending);
        app.preview().showCapturePreview({.image = QImage(pending),
                                          .pendingMockupURL = pending,
                                          .pendingFileName = QStringLiteral("Mockup.png")});
        app.preview().savePreview(); // the panel is cancelled
    };

    saveThroughPanel();
    // An export's folder panel starts there too.
    const QString source = dir.filePath(QStringLiteral("source.png"));
    QImage(39, 84, QImage::Format_ARGB32).save(source);
    ASSERT_TRUE(app.lastCapture().retainRawSource(source));
    app.library().exports().exportAppStoreSet();
    // A chosen folder that has gone since is left gone.
    const QString removed = dir.filePath(QStringLiteral("Removed/Shots"));
    setLastSaveDirectory(app.settings(), removed);
    saveThroughPanel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList starts;
    // Each entry pairs the folder a panel started in with whether it existed at that moment.
    // Looking at the disk afterwards could not tell a folder made in time from one made later.
    for (const auto& [start, existed] : panels.startFolders)
        starts << start + (existed ? QStringLiteral(" (made)") : QStringLiteral(" (missing)"));
    // One string is compared so that a failure prints the whole list. The order is that of the
    // calls: first save, export, then the save with the removed folder.
    EXPECT_EQ(starts.join(QLatin1Char('\n')).toStdString(),
              QStringList({folder + " (made)", folder + " (made)", removed + " (missing)"})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    // Made with the user's umask, parents included.
    const QFileDevice::Permissions groupReadable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // Qt reports the current user's rights beside the owner's, so the expected set needs the User
    // flags as well as the Owner ones. Nothing is granted to others, as 0750 requires.
    EXPECT_EQ(int(QFileInfo(folder).permissions()), int(groupReadable));
    EXPECT_EQ(int(QFileInfo(dir.filePath(QStringLiteral("Pictures"))).permissions()), int(groupReadable));
}

TEST_F(SettingsToggles, ShowScreenshotsSaysSoWhenNothingOpensTheFolder) {
    desktop.opens = false;
    start();
    menuItem(QStringLiteral("Show Screenshots"))->trigger();
    // The request is recorded even though it is refused, so the message follows a real attempt to
    // open the folder.
    EXPECT_EQ(desktop.openedUrls.size(), 1u);
    EXPECT_EQ(label(), QStringLiteral("Could not open the folder"));
}

using HotKey = ShellFixture;

TEST_F(HotKey, ToggleStoresChecksRegistersAndFlashes) {
    AppDelegate& app = start();
    QAction* item = menuItem(QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());

    item->trigger();
    EXPECT_EQ(settings.boolean(QStringLiteral("globalHotkeyEnabled")), std::optional<bool>(true));
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(hotKey->isRegistered());
    EXPECT_EQ(app.frame().registeredHotKey(), hotKey);
    EXPECT_EQ(label(), QStringLiteral("Global hotkey on (Ctrl+Alt+Super+M)"));

    item->trigger();
    EXPECT_EQ(settings.boolean(QStringLiteral("globalHotkeyEnabled")), std::optional<bool>(false));
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(hotKey->isRegistered());
    EXPECT_EQ(app.frame().registeredHotKey(), nullptr);
    EXPECT_EQ(label(), QStringLiteral("Global hotkey off"));
    // Turning the hotkey off removes the registration but keeps the connection, so it is in place
    // when the hotkey comes on again.
    EXPECT_TRUE(app.frame().hotKeyConnected());

    // On again: one registration at a time, every earlier one removed first.
    item->trigger();
    app.frame().registerGlobalHotkeyIfEnabled();
    // Registrations: first toggle on, third toggle on, then the direct call, making 3. Removals:
    // toggle off, then the one before the direct call registers again, making 2.
    EXPECT_EQ(hotKey->registerCalls, 3);
    EXPECT_EQ(hotKey->unregisterCalls, 2);
    EXPECT_TRUE(hotKey->isRegistered());
}

TEST_F(HotKey, ATakenCombinationIsStoredAndCheckedButNotReportedAsOn) {
    AppDelegate& app = start();
    // Can be set after start(), because with the setting absent start-up makes no registration
    // attempt.
    hotKey->answer = GlobalHotKey::Registration::taken;
    QAction* item = menuItem(QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"));
    item->trigger();
    // The setting and the check mark hold what the user asked for. Whether the combination was
    // obtained shows only in the registered hotkey and the label.
    EXPECT_EQ(settings.boolean(QStringLiteral("globalHotkeyEnabled")), std::optional<bool>(true));
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(app.frame().registeredHotKey(), nullptr);
    EXPECT_EQ(label(), QStringLiteral("Global hotkey unavailable — Ctrl+Alt+Super+M is in use"));

    // Freed later: the next toggle pair registers it.
    hotKey->answer = GlobalHotKey::Registration::registered;
    // The stored value is already true, so the first trigger turns it off and only the second
    // tries to register.
    item->trigger();
    item->trigger();
    EXPECT_EQ(app.frame().registeredHotKey(), hotKey);
    EXPECT_EQ(label(), QStringLiteral("Global hotkey on (Ctrl+Alt+Super+M)"));
}

using Sizing = ShellFixture;

TEST_F(Sizing, BarAndMenuCommandsResizeRotateAndReset) {
    AppDelegate& app = start();
    const Rect start = globalFrame(app.frame().window());
    app.frame().button(FrameWindowController::BarButton::larger)->click();
    // One step is 40 wide. Make Smaller takes the same step back, so the menu and the bar must
    // agree on its size.
    EXPECT_EQ(globalFrame(app.frame().window()).width, start.width + 40);
    menuItem(QStringLiteral("Make Smaller"))->trigger();
    EXPECT_EQ(globalFrame(app.frame().window()).width, start.width);
    app.frame().button(FrameWindowController::BarButton::smaller)->click(); // already at the minimum
    EXPECT_EQ(globalFrame(app.frame().window()).width, MIN_WIDTH);

    app.frame().button(FrameWindowController::BarButton::rotate)->click();
    EXPECT_TRUE(app.frame().isLandscape());
    ASSERT_TRUE(frameGlides()); // the rotation animates
    // Runs the event loop until the glide ends, for up to ten seconds. Geometry read any earlier
    // would be a position part-way through the animation.
    QTRY_VERIFY_WITH_TIMEOUT(!frameGlides(), 10000);
    const Rect turned = globalFrame(app.frame().window());
    EXPECT_GT(turned.width, turned.height);
    EXPECT_TRUE(label().startsWith(QStringLiteral("Landscape"))) << label().toStdString();

    // Turning back at once, before the animation ends, starts from its end.
    app.frame().button(FrameWindowController::BarButton::rotate)->click();
    app.frame().button(FrameWindowController::BarButton::rotate)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!frameGlides(), 10000);
    EXPECT_TRUE(app.frame().isLandscape());
    // Two quarter turns from landscape must give back exactly the same width. Starting the second
    // from a half-animated frame would leave a different size.
    EXPECT_EQ(globalFrame(app.frame().window()).width, turned.width);

    // Moves the bar away from its default place so that the reset has something to undo.
    // Orientation is not part of the reset: the frame stays landscape.
    app.frame().setBarAbovePhone(true);
    menuItem(QStringLiteral("Reset Default Size"))->trigger();
    EXPECT_FALSE(app.frame().barAbovePhone());
    EXPECT_TRUE(app.frame().isLandscape());
    EXPECT_EQ(label(), QStringLiteral("Default size restored"));
}

} // namespace
