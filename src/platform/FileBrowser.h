#pragma once
// Showing a file or folder in the user's file browser. Main thread only.
#include <QString>

#include <functional>

// Asks the desktop's file browser to show `path` selected (D-Bus
// org.freedesktop.FileManager1.ShowItems); where no file browser answers the call,
// opens the folder that holds `path` instead, and runs `openFailed` (later, on the main
// thread) when that fails too. Returns at once.
void revealInFileBrowser(const QString& path, std::function<void()> openFailed = {});
