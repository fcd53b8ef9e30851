#include "capture/ScreenAreas.h"

#include "core/ScreenCoordinates.h"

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
