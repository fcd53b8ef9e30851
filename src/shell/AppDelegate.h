#pragma once
// The application controller: one instance for the whole run. It holds every window,
// control and feature state of the system and implements every command; each command
// group is defined in the folder of the subsystem that owns it. Main thread only.
#include "capture/FrameFitting.h"
#include "capture/FrontWindow.h"
#include "capture/ImportScreenshots.h"
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/Geometry.h"
#include "core/LastCapture.h"
#include "platform/GlobalHotKey.h"
#include "platform/Platform.h"
#include "shell/FrameWindowDelegate.h"
#include "style/StyleConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class BarView;
class ContentSelectionWindow;
class FramedVideoRecorder;
class MarkupEditorController;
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

class AppDelegate : public QObject, public FrameWindowDelegate {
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
    void hideFrame();

    // The one application menu (also the tray icon's and the frame's context menu).
    QMenu* applicationMenu() const { return appMenu_; }
    // Makes the menu's keys work while `window` is the active window. Every Caselume
    // window calls it once when built.
    void installMenuKeys(QWidget* window);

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
    void flash(const QString& message);

    // ---- Geometry and sizing (window frames in global points, origin bottom left) ----
    double portraitRatio() const;
    double screenRatio() const;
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
    std::optional<Rect> visibleFrame() const;

    // ---- Style controls ----
    static constexpr int roundedCornersTag = 9001;
    void refreshStyleControls();
    void addRoundedCornersItem(QComboBox* popup);
    void markRoundedItem(QComboBox* popup);
    void canvasPopupChanged(QComboBox* sender);
    void backdropPopupChanged(QComboBox* sender);
    void framePopupChanged(QComboBox* sender);
    void canvasMenuChanged(QAction* sender);
    void backdropMenuChanged(QAction* sender);
    void finishMenuChanged(QAction* sender);
    void modelMenuChanged(QAction* sender);
    void toggleIsland(QAction* sender);
    void toggleRoundedBackdrop();
    void pickCustomBackdropColor();
    void customBackdropColorChanged(const QColor& color);
    void applyCanvas(CanvasSize canvas);
    void applyBackdrop(Backdrop backdrop);
    void applyFinish(FrameFinish finish);
    void applyModel(ModelPreset model);
    // Re-renders an open restylable preview; the preview brings it.
    void rerenderPreviewIfNeeded();
    // Brings the preview's pop-ups in line with the live style; the preview brings it.
    void refreshPreviewPopups();
    // The colour panel, once it has been opened.
    QColorDialog* colorPanel() const { return colorPanel_; }

    // ---- Application menu ----
    void buildMenu();

    // ---- Content selection, frame fitting, screenshot watch, import, batch framing ----
    // "Select Content" and the bar's "Select": hides the frame and opens the overlay in
    // which the user drags out the content to frame; nothing while one is open.
    void selectContent();
    // Places the frame so that the phone's screen covers `selection` (global points,
    // origin bottom left) on the screen the overlay covered, and says how it went.
    void applyContentSelection(const Rect& selection, QScreen* screen);
    // The window of another program that the frame overlaps most; none without one.
    std::optional<FitTarget> bestWindowUnderPhone() const;
    void smartFit();
    void snapFrameToFrontWindow();
    void balanceFrame();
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
    // "Import Screenshots…" and "Batch Frame Folder…": frame in the background and
    // report with a flash and a summary alert when done.
    void importScreenshots();
    void batchFrameFolder();

    // ---- Global hot key ----
    bool globalHotkeyEnabled() const;
    void setGlobalHotkeyEnabled(bool on);
    void registerGlobalHotkeyIfEnabled();
    void unregisterGlobalHotkey();
    void toggleGlobalHotkey(QAction* sender);

    // ---- Capture road and capture records (src/capture/CaptureRoad.cpp) ----
    // The Capture command of the bar, Return and the hot key: hides the frame and grabs
    // the phone's screen area 0.4 s later. Ignored while a grab is pending and while
    // the content-selection overlay is open.
    void capture();
    // The grab step of a capture: grabs `screenArea` (global points, origin bottom left)
    // on a first screen `firstScreenHeight` points high, `scale` X pixels per point,
    // then composes the mockup and opens the preview; a failure is flashed and alerted.
    void grabScreenArea(const Rect& screenArea, double firstScreenHeight, double scale);
    // "Capture Front Window…": grabs the front window of another program at once.
    void captureFrontWindow();
    // Keeps a private copy of the raw image `source` as lastSourceURL (LastCapture).
    bool retainRawSource(const QString& source) { return lastCapture_.retainRawSource(source); }
    // The front-most ordinary window of another program; none when there is none.
    std::optional<FrontWindowInfo> frontWindowInfo() const;
    // Puts a file the caller has just written at the front of the capture history.
    void recordHistory(const QString& path) { captureRecords_.recordHistory(path); }
    // Recognises the text of the image at `path` in the background and stores it in
    // the text index; `completion` gets whether text was found, on the main thread (at
    // once on the calling thread when the file cannot be read). Callable from any thread.
    void indexCaptureText(const QString& path, std::function<void(bool)> completion = {}) {
        captureRecords_.indexCaptureText(path, std::move(completion));
    }
    // Set from hiding the frame for a capture to the end of its grab step.
    bool grabPending = false;

    // ---- Preview, save and discard ----
    // Closes an open preview (its pending file goes with it) and opens one on `image`,
    // restylable from `sourceURL` when given, else fixed. The opener records
    // pendingMockupURL and pendingFileName only after this returns.
    void showCapturePreview(const QImage& image, const std::optional<QString>& sourceURL);
    // Save… and Return: writes the pending file into the last save folder or where the
    // save panel says, never over an existing file without the panel's question.
    void savePreview();
    void discardPreview();
    // A preview window is closing (close button, or a new preview replacing it); any
    // other window is left alone.
    void windowWillClose(QWidget* closing);
    // Opens a saved image as a fixed preview that saves under the file's own name.
    void openFileInPreview(const QString& url);
    // Deletes the pending files a quit or crash left in the temporary folder.
    void sweepStalePendingTemps();

    // ---- Stored fields, in declaration order ----
    OverlayWindow* window = nullptr;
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
    ContentSelectionWindow* contentSelectionWindow = nullptr;
    StyleConfig style;
    QComboBox* canvasPopup = nullptr;
    QComboBox* backdropPopup = nullptr;
    QComboBox* framePopup = nullptr;
    QList<QAction*> canvasMenuItems;
    QList<QAction*> backdropMenuItems;
    QList<QAction*> finishMenuItems;
    QList<QAction*> modelMenuItems;
    QAction* islandMenuItem = nullptr;
    QAction* roundedMenuItem = nullptr;
    std::optional<QString> pendingMockupURL;
    std::optional<QString> pendingFileName;
    QPointer<QWidget> previewWindow;
    std::optional<QString> previewSourceURL;
    QPointer<QLabel> previewImageView;
    QPointer<QComboBox> previewCanvasPopup;
    QPointer<QComboBox> previewBackdropPopup;
    QPointer<QComboBox> previewFramePopup;
    ScreenshotWatcher* screenshotQuery = nullptr;
    QDateTime screenshotWatchStart;
    QSet<QString> seenScreenshotPaths;
    QAction* watchScreenshotsMenuItem = nullptr;
    MarkupEditorController* markupEditor = nullptr;
    QPushButton* hideBtn = nullptr;
    QTimer* sceneSnapTimer = nullptr;
    bool sceneSnapActive = false;
    std::optional<QByteArray> sceneSnapPreviousSignature;
    std::optional<QDateTime> sceneSnapLastSave;
    int sceneSnapCount = 0;
    QAction* sceneSnapMenuItem = nullptr;
    int sceneSnapFailedGrabs = 0;
    QAction* autoCopyMenuItem = nullptr;
    QPointer<QWidget> historyWindow;
    QStringList historyPaths;
    // The registered hot key: the platform's hot key while it holds the combination.
    GlobalHotKey* globalHotKeyRef = nullptr;
    QAction* globalHotkeyMenuItem = nullptr;
    bool globalHotkeyHandlerInstalled = false;
    FramedVideoRecorder* videoRecorder = nullptr;
    std::optional<QString> lastVideoURL;
    bool videoStopping = false;
    QSystemTrayIcon* recordStatusItem = nullptr;
    QAction* videoMenuItem = nullptr;
    QPointer<QWidget> stopPanel;
    QTimer* stopBlinkTimer = nullptr;
    QPointer<QWidget> ocrSearchWindow;
    QPointer<QLineEdit> ocrSearchField;
    QPointer<QWidget> ocrSearchStack;
    QStringList ocrSearchPaths;

  private:
    // The end both capture roads share: keeps the raw grab, composes it, copies the
    // mockup when auto-copy is on, plays the sound, brings the frame back and opens the
    // preview on a pending copy saved as `outputName`. Throws on failure.
    void openCapturedMockup(const QString& rawGrab, const QString& outputName);

    // The save panel: the chosen file, none when cancelled.
    std::optional<QString> runSavePanel(const QString& fileName);

    void buildFrameWindow();
    void setWindowFrame(const Rect& frame, bool animated);
    // Puts a running rotation at its end, so the next size change starts from it.
    void finishFrameAnimation();

    Platform platform_;
    QMenu* appMenu_ = nullptr;
    QList<QAction*> menuKeyActions_;
    QColorDialog* colorPanel_ = nullptr;
    GlobalHotKey::Registration lastHotkeyRegistration_ = GlobalHotKey::Registration::unavailable;

    // What a framing run (import or batch) reports when it is done.
    enum class FramingRun { import, batch };
    // Frames `inputs` on the user-initiated pool into the folder `destination` gives
    // there, then hands the tally to finishFraming on the main thread.
    void startFraming(FramingRun run, const QStringList& inputs, std::function<QString()> destination);
    void finishFraming(FramingRun run, const FramingTally& tally, const QString& outputFolder,
                       const StyleConfig& snapshot);
    // The end of a selection: the overlay goes and the frame comes back.
    void endContentSelection(std::optional<Rect> selection, QScreen* screen);
    LastCapture lastCapture_;
    CaptureRecords captureRecords_;
    // Declared after the platform: the pools wait for their jobs, which read the
    // platform's settings and recognition, before it goes.
    BackgroundPools pools_;
};
