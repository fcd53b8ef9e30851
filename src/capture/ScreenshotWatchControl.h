#pragma once
// "Frame New Screenshots": watching the screenshot folders and opening each new
// screenshot, framed, in a restylable preview. Main thread.
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "platform/ScreenshotWatcher.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class PreviewSession;
class QAction;

class ScreenshotWatchControl : public QObject {
    Q_OBJECT
  public:
    ScreenshotWatchControl(FeatureContext& context, PreviewSession& preview, QObject* parent = nullptr);

    // The "Frame New Screenshots" setting; off until stored.
    bool watchScreenshots() const;
    void setWatchScreenshots(bool on);
    void toggleWatchScreenshots(QAction* sender);
    // Starts watching the screenshot folders, first stopping a running watch; a watch
    // that cannot start is flashed with its reason. Returns whether it runs.
    bool startScreenshotWatch();
    void stopScreenshotWatch();
    // New screenshots were completed in a watched folder: the newest one not seen
    // before opens for restyling in a later turn of the event loop.
    void screenshotQueryUpdated(const QList<AddedScreenshot>& added);
    // Frames the screenshot into a pending file and opens it in a restylable preview
    // saved as "<name> framed.png".
    void openScreenshotForRestyle(const QString& screenshotPath);
    // Puts this feature's rows into the application menu's table.
    void registerCommands(CommandTable& table);

    // Whether a watch runs now.
    bool isWatching() const { return screenshotQuery_ != nullptr; }
    // Whether the running watch has already handled the screenshot at `canonicalPath`.
    bool hasSeen(const QString& canonicalPath) const { return seenScreenshotPaths_.contains(canonicalPath); }
    // The registered menu item, kept to carry the check mark; null before registration.
    QAction* watchScreenshotsMenuItem() const { return watchScreenshotsMenuItem_; }

  private:
    FeatureContext& context_;
    PreviewSession& preview_;
    // The running watch; a child of this object.
    ScreenshotWatcher* screenshotQuery_ = nullptr;
    QDateTime screenshotWatchStart_;
    QSet<QString> seenScreenshotPaths_;
    QAction* watchScreenshotsMenuItem_ = nullptr;
};
