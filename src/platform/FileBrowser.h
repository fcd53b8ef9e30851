#pragma once
// Showing a file or folder in the user's file browser. Main thread only.
#include <QString>

// Asks the desktop's file browser to show `path` selected (D-Bus
// org.freedesktop.FileManager1.ShowItems). Returns false when no file browser on the
// session bus answers.
bool showItemInFileBrowser(const QString& path);

// Shows `path` selected where the file browser can do that, else opens the folder that
// holds it.
void revealInFileBrowser(const QString& path);
