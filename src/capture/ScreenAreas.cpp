#include "capture/ScreenAreas.h"

#include "core/ScreenCoordinates.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

std::vector<ScreenArea> currentScreenAreas() {
    const double spaceHeight = globalSpaceHeight();
    std::vector<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back({fromQtRect(QRectF(screen->geometry()), spaceHeight),
                         fromQtRect(QRectF(screen->availableGeometry()), spaceHeight)});
    return areas;
}

std::optional<FrontWindowInfo> queryFrontWindow(const WindowList* windowList) {
    if (!windowList) return std::nullopt;
    const std::optional<std::vector<WindowInfo>> windows = windowList->onScreenWindows();
    if (!windows) return std::nullopt;
    return frontWindowInfo(*windows, QCoreApplication::applicationPid(), ownTopLevelWindowNumbers());
}
