#include "shell/AppDelegate.h"

#include "capture/ContentSelectionWindow.h"
#include "platform/Settings.h"
#include "shell/OverlayWindow.h"

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

AppDelegate::AppDelegate(Platform platform, QObject* parent)
    : QObject(parent)
    , screenshotWatchStart(QDateTime::currentDateTime())
    , platform_(std::move(platform))
    , lastCapture_([this] { return previewWindow ? previewSourceURL : std::nullopt; })
    , captureRecords_(*platform_.settings, platform_.textRecognitionPool.get(), this)
    , pools_(platform_.textRecognitionPool.get()) {
    style = StyleConfig::load(settings());
}

AppDelegate::~AppDelegate() {
    unregisterGlobalHotkey();
    delete previewWindow.data();
    delete contentSelectionWindow;
    delete colorPanel_;
    delete window;
    delete appMenu_;
}

void AppDelegate::applicationDidFinishLaunching() {
    buildMenu();
    registerGlobalHotkeyIfEnabled();
    if (watchScreenshots()) startScreenshotWatch();
    sweepStalePendingTemps();
    buildFrameWindow();
    layoutViews();
    refreshStyleControls();
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::applicationShouldHandleReopen() {
    // While a grab is pending the frame stays hidden: it would land in the grab.
    if (!window || grabPending) return;
    for (const QWidget* topLevel : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = topLevel->windowType();
        if (topLevel->isVisible() && type != Qt::Popup && type != Qt::ToolTip) return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::hideFrame() {
    if (window) window->hide();
}
