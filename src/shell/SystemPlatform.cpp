#include "platform/GlobalHotKey.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"
#include "shell/Platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QStandardPaths>

Platform Platform::system() {
    Platform platform;
    platform.settings = std::make_unique<Settings>();
    platform.hotKey = createGlobalHotKey();
    platform.joinAllDesktops = [](QWidget* window) { setOnAllDesktops(window); };
    platform.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    platform.applicationDirPath = QCoreApplication::applicationDirPath();
    platform.picturesPath = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    platform.screenGrabber = std::make_unique<ToolScreenGrabber>();
    platform.screenAccess = createScreenAccess();
    platform.windowList = createWindowList();
    platform.sound = createSound();
    platform.textRecognizer = std::make_unique<TesseractTextRecognizer>();
    platform.textRecognitionPool = std::make_unique<TextRecognitionPool>(*platform.textRecognizer);
    platform.showWarning = [](const QString& title, const QString& text) {
        QMessageBox alert(QMessageBox::Warning, QCoreApplication::applicationName(), title, QMessageBox::Ok);
        alert.setInformativeText(text);
        alert.exec();
    };
    return platform;
}
