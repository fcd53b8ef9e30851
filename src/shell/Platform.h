#pragma once
// Everything the controller takes from the machine, handed to it at construction so
// tests can hand it fakes: the settings store, the global hot key, the screen and its
// windows, sound, text recognition, panels and alerts, and the few desktop services the
// shell calls.
#include "platform/ScreenshotWatcher.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class GlobalHotKey;
class QWidget;
class ScreenAccess;
class ScreenGrabber;
class Settings;
class Sound;
class TextRecognitionPool;
class TextRecognizer;
class WindowList;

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
    // Shows a file or folder selected in the file browser, else opens the folder
    // holding it.
    std::function<void(const QString& path)> revealInFolder;
    // A modal open panel for several files of the given name filter ("Images (*.png)");
    // the chosen paths, empty when cancelled.
    std::function<QStringList(const QString& title, const QString& confirmButton, const QString& nameFilter)>
        chooseFiles;
    // A modal open panel for one folder; none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& confirmButton)> chooseFolder;
    // A modal informational alert with these buttons, the first the default; returns the
    // index of the button pressed (-1 when closed otherwise).
    std::function<int(const QString& title, const QString& text, const QStringList& buttons)>
        alertWithButtons;
    // Where the screenshot watch looks for new screenshots.
    QList<ScreenshotWatcher::Folder> screenshotFolders;
    // The folder holding the running executable; the default output folder follows it.
    QString applicationDirPath;
    // The user's XDG Pictures folder.
    QString picturesPath;

    // Screen grabs by the capture helper, run synchronously on the main thread.
    std::unique_ptr<ScreenGrabber> screenGrabber;
    std::unique_ptr<ScreenAccess> screenAccess;
    std::unique_ptr<WindowList> windowList;
    std::unique_ptr<Sound> sound;
    // The pool's engines read through the recogniser, which therefore outlives it.
    std::unique_ptr<TextRecognizer> textRecognizer;
    std::unique_ptr<TextRecognitionPool> textRecognitionPool;
    // A modal warning alert with the system's single default button; returns once it
    // is dismissed.
    std::function<void(const QString& title, const QString& text)> showWarning;

    // The real services of this session: the user's settings file, the X11 hot key
    // (a null one off X11), the window-manager hints, the desktop's file browser, the
    // capture helper beside the executable, the X11 window list, libcanberra and
    // Tesseract.
    static Platform system();
};
