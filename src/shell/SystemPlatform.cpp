#include "platform/GlobalHotKey.h"
#include "platform/Settings.h"
#include "platform/WindowPlacement.h"
#include "shell/Platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>

Platform Platform::system() {
    Platform platform;
    platform.settings = std::make_unique<Settings>();
    platform.hotKey = createGlobalHotKey();
    platform.joinAllDesktops = [](QWidget* window) { setOnAllDesktops(window); };
    platform.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    platform.applicationDirPath = QCoreApplication::applicationDirPath();
    platform.picturesPath = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return platform;
}
