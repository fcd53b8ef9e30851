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

    // The running watch; a child of this object.
    ScreenshotWatcher* screenshotQuery = nullptr;
    QDateTime screenshotWatchStart;
    QSet<QString> seenScreenshotPaths;
    QAction* watchScreenshotsMenuItem = nullptr;

  private:
    FeatureContext& context_;
    PreviewSession& preview_;
};
