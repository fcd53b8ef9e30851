#include "shell/AppDelegate.h"

#include "core/AppSettings.h"
#include "core/BringToFront.h"
#include "core/OutputFolderPanels.h"
#include "core/ScreenCoordinates.h"
#include "library/TextSearch.h"
#include "platform/ScreenPixels.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace {

// Every panel of every feature goes through here.
Platform withOutputFolderPanels(Platform platform) {
    if (platform.panels)
        platform.panels =
            std::make_unique<OutputFolderPanels>(std::move(platform.panels), screenshotsDirectory(platform));
    return platform;
}

// The platform's text index, or one beside its settings file (as in a platform made by
// hand); its texts folded as the search folds its queries.
std::unique_ptr<TextIndexStore> openTextIndex(const Platform& platform) {
    QString file = platform.textIndexPath;
    if (file.isEmpty()) {
        const QFileInfo settings(platform.settings->path());
        file = settings.absolutePath() + QLatin1Char('/') + settings.completeBaseName() +
               QStringLiteral(".sqlite");
    }
    return std::make_unique<SqliteTextIndex>(file, foldedForSearch);
}

} // namespace

AppDelegate::AppDelegate(Platform platform, QObject* parent)
    : QObject(parent)
    , platform_(withOutputFolderPanels(std::move(platform)))
    , lastCapture_([this] { return preview_ ? preview_->sourceInUse() : std::nullopt; })
    , textIndex_(openTextIndex(platform_))
    , captureRecords_(*platform_.settings, *textIndex_, platform_.textRecognitionPool.get(), this)
    , pools_(platform_.textRecognitionPool.get())
    , styleControls_(std::make_unique<StyleControls>(*platform_.settings, style, *this, *this))
    , context_{platform_,
               *platform_.settings,
               style,
               *styleControls_,
               *this,
               lastCapture_,
               captureRecords_,
               pools_,
               *this,
               activity_,
               keyLatch_}
    , preview_(std::make_unique<PreviewSession>(context_))
    , contentFitting_(std::make_unique<ContentFitting>(context_))
    , captureRoad_(std::make_unique<CaptureRoad>(context_, *preview_))
    , screenshotWatch_(std::make_unique<ScreenshotWatchControl>(context_, *preview_))
    , framingRuns_(std::make_unique<FramingRuns>(context_))
    , library_(std::make_unique<CaptureLibrary>(context_,
                                                [this](const QString& path) { openFileInPreview(path); }))
    , markupEditor_(std::make_unique<MarkupEditorController>(context_))
    , backdropColorTools_(std::make_unique<BackdropColorTools>(context_))
    , redactionTools_(std::make_unique<RedactionTools>(context_))
    , recordingControls_(std::make_unique<RecordingControls>(recordingControlsDependencies(context_)))
    , sceneSnap_(std::make_unique<SceneSnap>(sceneSnapDependencies(
          context_, [this] { return preview_->previewWindow() != nullptr || markupEditor() != nullptr; }))) {
    style = StyleConfig::load(settings());
    connect(styleControls_.get(), &StyleControls::frameRefitNeeded, this, [this] { resizeWindowForCurrentRatio(); });
    connect(styleControls_.get(), &StyleControls::previewRedrawNeeded, preview_.get(),
            &PreviewSession::rerenderPreviewIfNeeded);
    // A quit that does not come through the menu (the session ending) finishes a recording too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { recordingControls_->finishBeforeQuit(); });
}

AppDelegate::~AppDelegate() {
    unregisterGlobalHotkey();
}

void AppDelegate::applicationDidFinishLaunching() {
    buildMenu();
    registerGlobalHotkeyIfEnabled();
    if (watchScreenshots()) startScreenshotWatch();
    sweepStalePendingTemps();
    recordingControls_->sweepStaleGifParts();
    buildFrameWindow();
    layoutViews();
    refreshStyleControls();
    bringToFront(window.get());
}

void AppDelegate::applicationShouldHandleReopen() {
    // While a grab is pending the frame stays hidden: it would land in the grab.
    if (!window || activity_.grabPending()) return;
    for (const QPointer<QWidget>& ours : caselumeWindows_)
        if (ours && ours->isVisible()) return;
    // Panels and alerts are modal dialogs of their own. Other top-levels, such as the one
    // Qt makes for the tray icon, are no window of the user's.
    for (const QWidget* topLevel : QApplication::topLevelWidgets())
        if (topLevel->isVisible() && qobject_cast<const QDialog*>(topLevel)) return;
    bringToFront(window.get());
}

void AppDelegate::hideFrame() {
    if (window) window->hide();
}

QWidget* AppDelegate::frameWindow() const {
    return window.get();
}

QScreen* AppDelegate::frameScreen() const {
    return screenOf(window.get());
}

Rect AppDelegate::phoneScreenAreaOnScreen() const {
    return phoneView ? phoneView->globalScreenRect() : Rect{};
}

QRect AppDelegate::phoneScreenAreaInPixels() const {
    if (!window || !phoneView) return {};
    // From where the window really is in X pixels: a position rounded through points
    // can be a pixel off at a scale above 1.
    const QRectF inView = toQtRectF(phoneView->screenRect(), phoneView->height());
    return windowAreaInPixels(window.get(), inView.translated(phoneView->mapTo(window.get(), QPoint(0, 0))));
}

double AppDelegate::backingScale() const {
    const QScreen* screen = frameScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void AppDelegate::bringFrameToFront() {
    bringToFront(window.get());
}

void AppDelegate::setPlainScreenArea(bool plain) {
    // A recording and Scene Snap may watch at once: the plain area stays until both end.
    const bool watched =
        (recordingControls_ && recordingControls_->isRecording()) || (sceneSnap_ && sceneSnap_->isActive());
    if (phoneView) phoneView->setPlainScreenArea(plain || watched);
}

void AppDelegate::quitApplication() {
    recordingControls_->finishBeforeQuit();
    QApplication::quit();
}
