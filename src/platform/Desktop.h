#pragma once
// The desktop's services for files and windows. Main thread only.
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Opens a folder or file in the user's file browser or viewer; false when nothing
    // could open it (no opener installed, or the opener failed to start).
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows a file or folder selected in the file browser, else opens the folder
    // holding it; `openFailed` runs, possibly later, when neither could be done.
    virtual void reveal(const QString& path, std::function<void()> openFailed = {}) = 0;
    // Puts a top-level window on every desktop; called each time the window is shown.
    virtual void joinAllDesktops(QWidget* window) = 0;
};
