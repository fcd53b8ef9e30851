#pragma once
// Showing a file or folder in the user's file browser. Main thread only.
#include <QString>

// Asks the desktop's file browser to show `path` selected (D-Bus
// org.freedesktop.FileManager1.ShowItems); where no file browser answers the call,
// opens the folder that holds `path` instead. Returns at once.
void revealInFileBrowser(const QString& path);
