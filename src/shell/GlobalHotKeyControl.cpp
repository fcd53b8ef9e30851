/*
 * Carries the stored hot key setting over to a registration with the platform. The toggle writes
 * the setting, then registers anew, which first lets go of any combination held. globalHotKeyRef
 * is set here only after a successful registration, so the toggle picks its message by it.
 */
#include "core/AppSettings.h"
#include "platform/GlobalHotKey.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"

#include <QAction>

bool AppDelegate::globalHotkeyEnabled() const {
    return settings().boolean(settingskeys::globalHotkeyEnabled).value_or(false);
}

void AppDelegate::setGlobalHotkeyEnabled(bool on) {
    settings().setBoolean(settingskeys::globalHotkeyEnabled, on);
}

void AppDelegate::registerGlobalHotkeyIfEnabled() {
    unregisterGlobalHotkey();
    // Cleared before the early return: with no platform hot key, an older "taken" would otherwise
    // reach the toggle's message.
    lastHotkeyRegistration_ = GlobalHotKey::Registration::unavailable;
    if (!globalHotkeyEnabled() || !platform_.hotKey) return;
    // Unregistering leaves the connection in place, so connecting again at each toggle would make
    // one press capture several times.
    if (!globalHotkeyHandlerInstalled) {
        // Queued, so the capture runs on a later turn of the event loop, never inside
        // the key handling.
        connect(platform_.hotKey.get(), &GlobalHotKey::pressed, this, &AppDelegate::capture,
                Qt::QueuedConnection);
        globalHotkeyHandlerInstalled = true;
    }
    lastHotkeyRegistration_ = platform_.hotKey->registerHotKey();
    if (lastHotkeyRegistration_ == GlobalHotKey::Registration::registered)
        globalHotKeyRef = platform_.hotKey.get();
}

void AppDelegate::unregisterGlobalHotkey() {
    if (!globalHotKeyRef) return;
    globalHotKeyRef->unregisterHotKey();
    globalHotKeyRef = nullptr;
}

void AppDelegate::toggleGlobalHotkey(QAction* sender) {
    setGlobalHotkeyEnabled(!globalHotkeyEnabled());
    // Read back, so the check mark and message follow what the settings now hold.
    const bool on = globalHotkeyEnabled();
    if (sender) sender->setChecked(on);
    registerGlobalHotkeyIfEnabled();
    if (!on)
        flash(QStringLiteral("Global hotkey off"));
    else if (globalHotKeyRef)
        flash(QStringLiteral("Global hotkey on (Ctrl+Alt+Super+M)"));
    else if (lastHotkeyRegistration_ == GlobalHotKey::Registration::taken)
        flash(QStringLiteral("Global hotkey unavailable — Ctrl+Alt+Super+M is in use"));
    else
        flash(QStringLiteral("Global hotkey unavailable"));
}
