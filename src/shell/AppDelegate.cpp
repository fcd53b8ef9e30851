#include "shell/AppDelegate.h"

#include "capture/CaptureRoad.h"
#include "capture/ContentFitting.h"
#include "capture/FramingRuns.h"
#include "capture/PreviewSession.h"
#include "capture/ScreenshotWatchControl.h"
#include "core/AppSettings.h"
#include "core/OutputFolderPanels.h"
#include "library/CaptureLibrary.h"
#include "library/TextSearch.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"
#include "platform/TextRecognizer.h"
#include "shell/FrameWindowController.h"
#include "shell/OwnPopupWatch.h"
#include "shell/StyleControls.h"
#include "tools/backdrop/BackdropColorTools.h"
#include "tools/lastcapture/LastCaptureTools.h"
#include "tools/markup/MarkupEditorController.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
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
// hand).
QString textIndexFile(const Platform& platform) {
    if (!platform.textIndexPath.isEmpty()) return QFileInfo(platform.textIndexPath).absoluteFilePath();
    const QFileInfo settings(platform.settings->path());
    return settings.absolutePath() + QLatin1Char('/') + settings.completeBaseName() +
           QStringLiteral(".sqlite");
}

// Its texts folded as the search folds its queries.
std::unique_ptr<TextIndexStore> openTextIndex(const Platform& platform) {
    return std::make_unique<SqliteTextIndex>(textIndexFile(platform), foldedForSearch);
}

} // namespace

AppDelegate::AppDelegate(Platform platform, QObject* parent)
    : QObject(parent)
    , platform_(withOutputFolderPanels(std::move(platform)))
    , lastCapture_([this] { return preview_ ? preview_->sourceInUse() : std::nullopt; })
    , textIndex_(openTextIndex(platform_))
    , captureRecords_(*platform_.settings, *textIndex_, platform_.textRecognitionPool.get(), this,
                      QFileInfo(textIndexFile(platform_)).absolutePath())
    , pools_(platform_.textRecognitionPool.get())
    , popupWatch_(std::make_unique<OwnPopupWatch>(activity_.ownPopups()))
    , frame_(std::make_unique<FrameWindowController>(platform_, keyLatch_, activity_, *this))
    , context_{platform_, *platform_.settings, frame_->style(), frame_->styleControls(),
               *this,     lastCapture_,        captureRecords_, pools_,
               *frame_,   activity_,           keyLatch_}
    , preview_(std::make_unique<PreviewSession>(context_))
    , contentFitting_(std::make_unique<ContentFitting>(context_))
    , captureRoad_(std::make_unique<CaptureRoad>(context_, *preview_))
    , screenshotWatch_(std::make_unique<ScreenshotWatchControl>(context_, *preview_))
    , framingRuns_(std::make_unique<FramingRuns>(context_))
    , library_(std::make_unique<CaptureLibrary>(context_, *preview_))
    , markupEditor_(std::make_unique<MarkupEditorController>(context_))
    , backdropColorTools_(std::make_unique<BackdropColorTools>(context_))
    , lastCaptureTools_(std::make_unique<LastCaptureTools>(context_))
    , recordingControls_(std::make_unique<RecordingControls>(context_))
    , sceneSnap_(std::make_unique<SceneSnap>(context_)) {
    flashTextIndexTrouble(*textIndex_, this, [this](const QString& message) { frame_->flash(message); });
    connect(frame_.get(), &FrameWindowController::captureRequested, captureRoad_.get(),
            &CaptureRoad::capture);
    connect(frame_.get(), &FrameWindowController::selectContentRequested, contentFitting_.get(),
            &ContentFitting::selectContent);
    connect(frame_.get(), &FrameWindowController::pickColorRequested, backdropColorTools_.get(),
            &BackdropColorTools::pickColorFromScreen);
    connect(frame_.get(), &FrameWindowController::contextMenuRequested, this, [this](const QPoint& at) {
        if (appMenu_) appMenu_->popup(at);
    });
    connect(&frame_->styleControls(), &StyleControls::previewRedrawNeeded, preview_.get(),
            &PreviewSession::rerenderPreviewIfNeeded);
    // A quit that does not come through the menu (the session ending) finishes a recording too.
    // Text still being read is given up: the teardown after a quit waits for every
    // recognition under way, and one read can outlast the whole time a quit may take.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        recordingControls_->finishBeforeQuit();
        stopReadingText();
    });
}

AppDelegate::~AppDelegate() {
    stopReadingText();
}

void AppDelegate::stopReadingText() {
    if (platform_.textRecognizer) platform_.textRecognizer->stopReading();
}

void AppDelegate::applicationDidFinishLaunching() {
    buildMenu();
    frame_->registerGlobalHotkeyIfEnabled();
    if (screenshotWatch_->watchScreenshots()) screenshotWatch_->startScreenshotWatch();
    preview_->sweepStalePendingTemps();
    recordingControls_->sweepStaleGifParts();
    frame_->buildWindow();
    frame_->bringFrameToFront();
}

void AppDelegate::applicationShouldHandleReopen() {
    // While a grab is pending the frame stays hidden: it would land in the grab.
    if (!frame_->window() || activity_.grabPending()) return;
    for (const QPointer<QWidget>& ours : caselumeWindows_)
        if (ours && ours->isVisible()) return;
    // Panels and alerts are modal dialogs of their own. Other top-levels, such as the one
    // Qt makes for the tray icon, are no window of the user's.
    for (const QWidget* topLevel : QApplication::topLevelWidgets())
        if (topLevel->isVisible() && qobject_cast<const QDialog*>(topLevel)) return;
    frame_->bringFrameToFront();
}

void AppDelegate::quitApplication() {
    recordingControls_->finishBeforeQuit();
    QApplication::quit();
}
