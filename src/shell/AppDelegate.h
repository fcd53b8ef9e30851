#pragma once
// The application controller: one instance for the whole run. It builds the shared
// FeatureContext and one object per feature (the frame window first: the context refers to
// it), lays the application menu out from the rows the features register, and answers the
// application's callbacks. Main thread.
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/KeyLatch.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "core/ScreenActivity.h"
#include "platform/Platform.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class BackdropColorTools;
class CaptureLibrary;
class CaptureRoad;
class ContentFitting;
class FrameWindowController;
class FramingRuns;
class LastCaptureTools;
class MarkupEditorController;
class OwnPopupWatch;
class PreviewSession;
class QAction;
class QMenu;
class RecordingControls;
class SceneSnap;
class ScreenshotWatchControl;
class TextIndexStore;

class AppDelegate : public QObject, public MenuKeys {
    Q_OBJECT
  public:
    explicit AppDelegate(Platform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence, run once when the event loop has started.
    void applicationDidFinishLaunching();
    // Another launch or a click on the tray icon asks to show the frame again:
    // with no Caselume window visible, the frame becomes the active window in front.
    void applicationShouldHandleReopen();
    // Quit: a recording that runs is finished (at most 5 s) and recorded first.
    void quitApplication();
    void installMenuKeys(QWidget* window) override;

    // The one application menu (also the tray icon's and the frame's context menu).
    QMenu* applicationMenu() const { return appMenu_.get(); }
    const CommandTable& commandTable() const { return commandTable_; }

    // ---- What it owns ----
    const Platform& platform() const { return platform_; }
    Settings& settings() const { return *platform_.settings; }
    LastCapture& lastCapture() { return lastCapture_; }
    CaptureRecords& captureRecords() { return captureRecords_; }
    ScreenActivity& activity() { return activity_; }
    FrameWindowController& frame() const { return *frame_; }
    PreviewSession& preview() const { return *preview_; }
    CaptureRoad& captureRoad() const { return *captureRoad_; }
    ContentFitting& contentFitting() const { return *contentFitting_; }
    ScreenshotWatchControl& screenshotWatch() const { return *screenshotWatch_; }
    FramingRuns& framingRuns() const { return *framingRuns_; }
    CaptureLibrary& library() const { return *library_; }
    MarkupEditorController& markupEditorController() const { return *markupEditor_; }
    BackdropColorTools& backdropColorTools() const { return *backdropColorTools_; }
    LastCaptureTools& lastCaptureTools() const { return *lastCaptureTools_; }
    RecordingControls& recordingControls() const { return *recordingControls_; }
    SceneSnap& sceneSnap() const { return *sceneSnap_; }

  private:
    void buildMenu();
    // Gives up the text recognitions under way and any still to come.
    void stopReadingText();
    void addMenuItem(const MenuCommand& command);

    Platform platform_;
    std::unique_ptr<QMenu> appMenu_;
    CommandTable commandTable_;
    QList<QAction*> menuKeyActions_;
    // The windows given the menu's keys: the ones whose showing makes a re-open do nothing.
    QList<QPointer<QWidget>> caselumeWindows_;

    LastCapture lastCapture_;
    // Made before the records, which write to it; gone after the pools, whose jobs do too.
    std::unique_ptr<TextIndexStore> textIndex_;
    CaptureRecords captureRecords_;
    // After the platform: the pools wait for their jobs, which read the platform's
    // settings and recognition and the records, before those go.
    BackgroundPools pools_;
    KeyLatch keyLatch_;
    ScreenActivity activity_;
    // Every pop-up of ours reported to the activity, whatever feature opened it.
    std::unique_ptr<OwnPopupWatch> popupWatch_;
    // Before the features, so it goes after them: a feature that reads the frame window
    // on its way down still finds it.
    std::unique_ptr<FrameWindowController> frame_;
    FeatureContext context_;
    std::unique_ptr<PreviewSession> preview_;
    std::unique_ptr<ContentFitting> contentFitting_;
    std::unique_ptr<CaptureRoad> captureRoad_;
    std::unique_ptr<ScreenshotWatchControl> screenshotWatch_;
    std::unique_ptr<FramingRuns> framingRuns_;
    std::unique_ptr<CaptureLibrary> library_;
    std::unique_ptr<MarkupEditorController> markupEditor_;
    std::unique_ptr<BackdropColorTools> backdropColorTools_;
    std::unique_ptr<LastCaptureTools> lastCaptureTools_;
    std::unique_ptr<RecordingControls> recordingControls_;
    std::unique_ptr<SceneSnap> sceneSnap_;
};
