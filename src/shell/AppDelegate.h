#pragma once
// The application controller: one instance for the whole run. It owns the frame window,
// the menu and one object per feature, built with the shared FeatureContext, and answers
// to every command name by forwarding to the feature that does the work. Main thread.
#include "capture/CaptureRoad.h"
#include "capture/ContentFitting.h"
#include "capture/FramingRuns.h"
#include "capture/PreviewSession.h"
#include "capture/ScreenshotWatchControl.h"
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/Geometry.h"
#include "core/KeyLatch.h"
#include "core/MenuKeys.h"
#include "core/ScreenActivity.h"
#include "core/LastCapture.h"
#include "library/CaptureLibrary.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"
#include "platform/GlobalHotKey.h"
#include "platform/Platform.h"
#include "platform/TextIndexStore.h"
#include "shell/FrameWindowDelegate.h"
#include "shell/StyleControls.h"
#include "style/StyleConfig.h"
#include "tools/backdrop/BackdropColorTools.h"
#include "tools/markup/MarkupEditorController.h"
#include "tools/lastcapture/LastCaptureTools.h"

#include <QByteArray>
#include <QColorDialog>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class BarView;
class OverlayWindow;
class PhoneView;
class QAction;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScreen;
class QSystemTrayIcon;
class QThreadPool;
class QTimer;
class QWidget;
class Settings;

class AppDelegate : public QObject, public FrameWindowDelegate, public FrameWindowControl, public MenuKeys {
    Q_OBJECT
  public:
    explicit AppDelegate(Platform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // ---- Start-up and application callbacks ----
    // The start-up sequence, run once when the event loop has started.
    void applicationDidFinishLaunching();
    // Another launch or a click on the tray icon asks to show the frame again:
    // with no Caselume window visible, the frame becomes the active window in front.
    void applicationShouldHandleReopen();
    void hideFrame() override;

    // The one application menu (also the tray icon's and the frame's context menu).
    QMenu* applicationMenu() const { return appMenu_.get(); }
    // Makes the menu's keys work while `window` is the active window. Every Caselume
    // window calls it once when built, which also makes it one that re-opening counts.
    void installMenuKeys(QWidget* window) override;

    Settings& settings() const { return *platform_.settings; }

    // The last capture (lastOutputURL, lastSourceURL) that every subsystem shares.
    LastCapture& lastCapture() { return lastCapture_; }
    const std::optional<QString>& lastOutputURL() const { return lastCapture_.lastOutputURL; }
    const std::optional<QString>& lastSourceURL() const { return lastCapture_.lastSourceURL; }

    // ---- Bar construction and layout ----
    void layoutViews();
    void updateSizeLabel();
    // The frame window moved: the bar may change sides.
    void windowDidMove();

    // ---- Settings and status flash ----
    QString screenshotsDirectory() const;
    QString lastSaveDirectory() const;
    void setLastSaveDirectory(const QString& folder);
    bool autoCopyCaptures() const;
    void setAutoCopyCaptures(bool on);
    bool askWhereToSave() const;
    void setAskWhereToSave(bool on);
    void toggleAutoCopyCaptures(QAction* sender);
    void toggleAskWhereToSave(QAction* sender);
    void showScreenshots();
    // Shows a one-line status message in the size label; the size text comes back
    // 2.5 s later.
    void flash(const QString& message) override;

    // ---- Geometry and sizing (window frames in global points, origin bottom left) ----
    double portraitRatio() const;
    double screenRatio() const override;
    double clampedWindowWidth(double proposedWidth) const;
    Rect frameWithControlsVisible(const Rect& frame) const;
    void resizeWindow(double widthDelta);
    void makeSmaller();
    void makeLarger();
    void rotatePhone();
    void resetDefaultSize() override;
    // One step of an edge drag started on the phone view.
    void resizeWindow(const EdgeDrag& drag, Point pointer) override;
    void resizeWindowForCurrentRatio();
    // The phone's screen area in the phone view's own coordinates.
    Rect phoneScreenArea() const;
    // The visible frame of the frame window's screen (else the primary screen's).
    std::optional<Rect> visibleFrame() const override;

    // ---- Style controls (StyleControls); the live style is `style` ----
    static constexpr int roundedCornersTag = StyleControls::roundedCornersTag;
    StyleControls& styleControls() const { return *styleControls_; }
    void applyStyleChange(const std::function<void(StyleConfig&)>& change, const QString& message,
                          StyleChangeSteps steps = {}) {
        styleControls_->applyStyleChange(change, message, steps);
    }
    void refreshStyleControls() { styleControls_->refreshStyleControls(); }
    void addRoundedCornersItem(QComboBox* popup) { styleControls_->addRoundedCornersItem(popup); }
    void markRoundedItem(QComboBox* popup) { styleControls_->markRoundedItem(popup); }
    void canvasPopupChanged(QComboBox* sender) { styleControls_->canvasPopupChanged(sender); }
    void backdropPopupChanged(QComboBox* sender) { styleControls_->backdropPopupChanged(sender); }
    void framePopupChanged(QComboBox* sender) { styleControls_->framePopupChanged(sender); }
    void canvasMenuChanged(QAction* sender) { styleControls_->canvasMenuChanged(sender); }
    void backdropMenuChanged(QAction* sender) { styleControls_->backdropMenuChanged(sender); }
    void finishMenuChanged(QAction* sender) { styleControls_->finishMenuChanged(sender); }
    void modelMenuChanged(QAction* sender) { styleControls_->modelMenuChanged(sender); }
    void toggleIsland(QAction* sender) { styleControls_->toggleIsland(sender); }
    void toggleRoundedBackdrop() { styleControls_->toggleRoundedBackdrop(); }
    void pickCustomBackdropColor() { styleControls_->pickCustomBackdropColor(); }
    void customBackdropColorChanged(const QColor& color) {
        styleControls_->customBackdropColorChanged(color);
    }
    void applyCanvas(CanvasSize canvas) { styleControls_->applyCanvas(canvas); }
    void applyBackdrop(Backdrop backdrop) { styleControls_->applyBackdrop(backdrop); }
    void applyFinish(FrameFinish finish) { styleControls_->applyFinish(finish); }
    void applyModel(ModelPreset model) { styleControls_->applyModel(model); }
    // The colour panel, once it has been opened.
    QColorDialog* colorPanel() const { return styleControls_->colorPanel(); }

    // ---- Application menu ----
    // Builds the menu from the rows every feature registers in the command table.
    void buildMenu();
    const CommandTable& commandTable() const { return commandTable_; }

    // ---- Features, each owning its state and commands ----
    PreviewSession& preview() const { return *preview_; }
    CaptureRoad& captureRoad() const { return *captureRoad_; }
    ContentFitting& contentFitting() const { return *contentFitting_; }
    ScreenshotWatchControl& screenshotWatch() const { return *screenshotWatch_; }
    FramingRuns& framingRuns() const { return *framingRuns_; }
    CaptureRecords& captureRecords() { return captureRecords_; }
    KeyLatch& keyLatch() { return keyLatch_; }
    ScreenActivity& activity() { return activity_; }

    // ---- Content selection and frame fitting (ContentFitting) ----
    void selectContent() { contentFitting_->selectContent(); }
    void applyContentSelection(const Rect& selection, QScreen* screen) {
        contentFitting_->applyContentSelection(selection, screen);
    }
    std::optional<FitTarget> bestWindowUnderPhone() const { return contentFitting_->bestWindowUnderPhone(); }
    void smartFit() { contentFitting_->smartFit(); }
    void snapFrameToFrontWindow() { contentFitting_->snapFrameToFrontWindow(); }
    void balanceFrame() { contentFitting_->balanceFrame(); }

    // ---- Screenshot watch (ScreenshotWatchControl) ----
    bool watchScreenshots() const { return screenshotWatch_->watchScreenshots(); }
    void setWatchScreenshots(bool on) { screenshotWatch_->setWatchScreenshots(on); }
    void toggleWatchScreenshots(QAction* sender) { screenshotWatch_->toggleWatchScreenshots(sender); }
    bool startScreenshotWatch() { return screenshotWatch_->startScreenshotWatch(); }
    void stopScreenshotWatch() { screenshotWatch_->stopScreenshotWatch(); }
    void screenshotQueryUpdated(const QList<AddedScreenshot>& added) {
        screenshotWatch_->screenshotQueryUpdated(added);
    }
    void openScreenshotForRestyle(const QString& path) { screenshotWatch_->openScreenshotForRestyle(path); }

    // ---- Import and batch framing (FramingRuns) ----
    void importScreenshots() { framingRuns_->importScreenshots(); }
    void batchFrameFolder() { framingRuns_->batchFrameFolder(); }

    // ---- Global hot key ----
    bool globalHotkeyEnabled() const;
    void setGlobalHotkeyEnabled(bool on);
    void registerGlobalHotkeyIfEnabled();
    void unregisterGlobalHotkey();
    void toggleGlobalHotkey(QAction* sender);

    // ---- Capture road (CaptureRoad) and capture records ----
    void capture() { captureRoad_->capture(); }
    void grabScreenArea(const Rect& screenArea, double firstScreenHeight) {
        captureRoad_->grabScreenArea(screenArea, firstScreenHeight);
    }
    void captureFrontWindow() { captureRoad_->captureFrontWindow(); }
    std::optional<FrontWindowInfo> frontWindowInfo() const { return captureRoad_->frontWindowInfo(); }
    // Keeps a private copy of the raw image `source` as lastSourceURL (LastCapture).
    bool retainRawSource(const QString& source) { return lastCapture_.retainRawSource(source); }
    // Puts a file the caller has just written at the front of the capture history.
    void recordHistory(const QString& path) { captureRecords_.recordHistory(path); }
    // Recognises the text of the image at `path` in the background and stores it in
    // the text index; `completion` gets whether text was found, on the main thread (at
    // once on the calling thread when the file cannot be read). Callable from any thread.
    void indexCaptureText(const QString& path, std::function<void(bool)> completion = {}) {
        captureRecords_.indexCaptureText(path, std::move(completion));
    }

    // ---- Preview, save and discard (PreviewSession) ----
    void showCapturePreview(const CapturePreview& preview) { preview_->showCapturePreview(preview); }
    void savePreview() { preview_->savePreview(); }
    void discardPreview() { preview_->discardPreview(); }
    void windowWillClose(QWidget* closing) { preview_->windowWillClose(closing); }
    void openFileInPreview(const QString& url) { preview_->openFileInPreview(url); }
    void sweepStalePendingTemps() { preview_->sweepStalePendingTemps(); }
    void rerenderPreviewIfNeeded() { preview_->rerenderPreviewIfNeeded(); }
    void refreshPreviewPopups() { preview_->refreshPreviewPopups(); }

    // ---- Capture library and composite exports (CaptureLibrary) ----
    CaptureLibrary& library() const { return *library_; }
    void showHistory() { library_->history().showHistory(); }
    void exportAppStoreSet() { library_->exports().exportAppStoreSet(); }
    void exportMultiPhoneStage() { library_->exports().exportMultiPhoneStage(); }
    void exportSessionStory() { library_->exports().exportSessionStory(); }
    void exportTiltedFrame() { library_->exports().exportTiltedFrame(); }
    void searchOCRLibrary() { library_->search().searchOCRLibrary(); }
    void rebuildOCRIndex() { library_->search().rebuildOCRIndex(); }
    HistoryWindow* historyWindow() const { return library_->history().historyWindow(); }
    SearchWindow* ocrSearchWindow() const { return library_->search().ocrSearchWindow(); }

    // ---- Image tools (MarkupEditorController, BackdropColorTools, LastCaptureTools) ----
    MarkupEditorController& markupEditorController() const { return *markupEditor_; }
    BackdropColorTools& backdropColorTools() const { return *backdropColorTools_; }
    LastCaptureTools& lastCaptureTools() const { return *lastCaptureTools_; }
    // The open markup editor; null while none is open.
    MarkupEditorWindow* markupEditor() const { return markupEditor_->markupEditor(); }
    void editLastCapture() { markupEditor_->editLastCapture(); }
    void openImageInEditor() { markupEditor_->openImageInEditor(); }
    void openMarkupEditor(const QString& path) { markupEditor_->openMarkupEditor(path); }
    void autoBackdropFromLastCapture() { backdropColorTools_->autoBackdropFromLastCapture(); }
    void pickColorFromScreen() { backdropColorTools_->pickColorFromScreen(); }
    void grabTextFromLastCapture() { lastCaptureTools_->grabText().grabTextFromLastCapture(); }
    void autoRedactLastCapture() { lastCaptureTools_->autoRedaction().autoRedactLastCapture(); }
    void autoBlurFacesInLastCapture() { lastCaptureTools_->faceBlur().autoBlurFacesInLastCapture(); }
    // ---- Framed video, GIF export and Scene Snap (RecordingControls, SceneSnap) ----
    RecordingControls& recordingControls() const { return *recordingControls_; }
    SceneSnap& sceneSnap() const { return *sceneSnap_; }
    void toggleVideoRecording() { recordingControls_->toggleVideoRecording(); }
    void exportLastVideoAsGIF() { recordingControls_->exportLastVideoAsGIF(); }
    void toggleSceneSnap() { sceneSnap_->toggleSceneSnap(); }
    void pollSceneSnap() { sceneSnap_->pollSceneSnap(); }
    VideoRecorder* videoRecorder() const { return recordingControls_->recorder(); }
    bool sceneSnapActive() const { return sceneSnap_->isActive(); }
    std::optional<QString> lastVideoURL() const { return recordingControls_->lastVideoPath(); }
    // Quit: a recording that runs is finished (at most 5 s) and recorded first.
    void quitApplication();

    // ---- What the features need of the frame window (FrameWindowControl) ----
    QWidget* frameWindow() const override;
    QScreen* frameScreen() const override;
    Rect phoneScreenAreaOnScreen() const override;
    QRect phoneScreenAreaInPixels() const override;
    double backingScale() const override;
    bool barAbovePhone() const override { return controlsAbovePhone; }
    void setBarAbovePhone(bool above) override { controlsAbovePhone = above; }
    void placeFrame(const Rect& frame, bool animated, std::function<void()> placed = {}) override {
        setWindowFrame(frame, animated, std::move(placed));
    }
    void bringFrameToFront() override;
    void setPlainScreenArea(bool plain) override;
    bool geometryLocked() const override { return recordingControls_ && recordingControls_->isRecording(); }

    // ---- Stored fields, in declaration order ----
    // Declared before the features, so it goes after them: a feature that reads the frame
    // window on its way down still finds it.
    std::unique_ptr<OverlayWindow> window;
    PhoneView* phoneView = nullptr;
    BarView* barView = nullptr;
    QLabel* sizeLabel = nullptr;
    QPushButton* backdropSwatch = nullptr;
    QPushButton* captureButton = nullptr;
    QPushButton* smallerButton = nullptr;
    QPushButton* largerButton = nullptr;
    QPushButton* rotateButton = nullptr;
    QPushButton* fitButton = nullptr;
    bool isLandscape = false;
    bool controlsAbovePhone = false;
    StyleConfig style;
    QPushButton* hideBtn = nullptr;
    QAction* autoCopyMenuItem = nullptr;
    // The registered hot key: the platform's hot key while it holds the combination.
    GlobalHotKey* globalHotKeyRef = nullptr;
    QAction* globalHotkeyMenuItem = nullptr;
    bool globalHotkeyHandlerInstalled = false;

  private:
    // The shell's own rows: settings, hot key, sizing and Quit.
    void registerCommands(CommandTable& table);
    void addMenuItem(const MenuCommand& command);

    void buildFrameWindow();
    // The bar's label, swatch, buttons and style pop-ups, inside barView.
    void buildBarControls();
    void setWindowFrame(const Rect& frame, bool animated, std::function<void()> placed = {});
    // Puts a running rotation at its end, so the next size change starts from it.
    void finishFrameAnimation();

    Platform platform_;
    std::unique_ptr<QMenu> appMenu_;
    CommandTable commandTable_;
    QList<QAction*> menuKeyActions_;
    // The windows given the menu's keys: the ones whose showing makes a re-open do nothing.
    QList<QPointer<QWidget>> caselumeWindows_;
    GlobalHotKey::Registration lastHotkeyRegistration_ = GlobalHotKey::Registration::unavailable;

    LastCapture lastCapture_;
    // Made before the records, which write to it; gone after the pools, whose jobs do too.
    std::unique_ptr<TextIndexStore> textIndex_;
    CaptureRecords captureRecords_;
    // After the platform: the pools wait for their jobs, which read the platform's
    // settings and recognition and the records, before those go.
    BackgroundPools pools_;
    KeyLatch keyLatch_;
    ScreenActivity activity_;
    std::unique_ptr<StyleControls> styleControls_;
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
