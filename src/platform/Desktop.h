#pragma once
// The desktop's services for files and windows. Main thread only.
#include <QString>
#include <QUrl>

class QWidget;

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Opens a folder or file in the user's file browser or viewer.
    virtual void openUrl(const QUrl& url) = 0;
    // Shows a file or folder selected in the file browser, else opens the folder
    // holding it.
    virtual void reveal(const QString& path) = 0;
    // Puts a top-level window on every desktop; called each time the window is shown.
    virtual void joinAllDesktops(QWidget* window) = 0;
};
