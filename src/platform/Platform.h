#pragma once
// Everything the controller takes from the machine, handed to it at construction so
// tests can hand it fakes: the settings store, the global hot key, the screen and its
// windows, sound, text recognition, panels and alerts, and the desktop's services.
#include "platform/ScreenshotWatcher.h"

#include <QString>

#include <functional>
#include <memory>

class Desktop;
class FaceDetector;
class GlobalHotKey;
class Panels;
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
    std::unique_ptr<Panels> panels;
    std::unique_ptr<Desktop> desktop;
    // Where the screenshot watch looks for new screenshots.
    QList<ScreenshotWatcher::Folder> screenshotFolders;
    // The folder holding the running executable.
    QString applicationDirPath;
    // The user's XDG Pictures folder.
    QString picturesPath;
    // The text index's database file; empty: beside the settings file.
    QString textIndexPath;

    // Screen grabs by the capture helper, run synchronously on the main thread.
    std::unique_ptr<ScreenGrabber> screenGrabber;
    std::unique_ptr<ScreenAccess> screenAccess;
    std::unique_ptr<WindowList> windowList;
    std::unique_ptr<Sound> sound;
    // The pool's engines read through the recogniser, which therefore outlives it.
    std::unique_ptr<TextRecognizer> textRecognizer;
    std::unique_ptr<TextRecognitionPool> textRecognitionPool;
    std::unique_ptr<FaceDetector> faceDetector;
    // Hands the heap's freed pages back to the system (releaseFreedMemory in Memory.h);
    // called once a large run has ended.
    std::function<void()> releaseFreedMemory;

    // The real services of this session: the user's settings file, the X11 hot key
    // (a null one off X11), Qt's panels, the window-manager hints, the desktop's file
    // browser, the capture helper beside the executable, the X11 window list,
    // libcanberra, Tesseract and OpenCV's face cascade.
    static Platform system();
    // The user's settings file and, for every other service, one that says it is not
    // available here: for running where the desktop's services cannot be reached.
    static Platform null();
    // null() when the environment variable CASELUME_PLATFORM is "null", else system().
    static Platform fromEnvironment();
};
