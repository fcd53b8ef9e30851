#pragma once
// Everything the controller takes from the machine, handed to it at construction so
// tests can hand it fakes: the settings store, the global hot key and the few desktop
// services the shell calls.
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class GlobalHotKey;
class QWidget;
class Settings;

struct Platform {
    Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;
    ~Platform();

    std::unique_ptr<Settings> settings;
    std::unique_ptr<GlobalHotKey> hotKey;
    // Puts a top-level window on every desktop; called once the window exists.
    std::function<void(QWidget*)> joinAllDesktops;
    // Opens a folder or file in the user's file browser or viewer.
    std::function<void(const QUrl&)> openUrl;
    // The folder holding the running executable; the default output folder follows it.
    QString applicationDirPath;
    // The user's XDG Pictures folder.
    QString picturesPath;

    // The real services of this session: the user's settings file, the X11 hot key
    // (a null one off X11), the window-manager hints and the desktop's file browser.
    static Platform system();
};
