/*
 * Converts rectangles between bottom-left points and Qt's top-left pixels, and reads or sets
 * window frames and screen areas through that same flip, taking the global height afresh on each
 * call.
 */
#include "core/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

QRect toQtRect(const Rect& r, double spaceHeight) {
    const Rect f = flippedRect(r, spaceHeight);
    const int left = static_cast<int>(std::round(f.x));
    const int top = static_cast<int>(std::round(f.y));
    // The far edges are rounded, not the size: x 0.4 with width 1.2 ends at 1.6, so left is 0,
    // right 2 and the width 2, where toQtWindowRect gives 1.
    const int right = static_cast<int>(std::round(f.x + f.width));
    const int bottom = static_cast<int>(std::round(f.y + f.height));
    return {left, top, right - left, bottom - top};
}

QRect toQtWindowRect(const Rect& r, double spaceHeight) {
    const Rect f = flippedRect(r, spaceHeight);
    return {static_cast<int>(std::round(f.x)), static_cast<int>(std::round(f.y)),
            static_cast<int>(std::round(f.width)), static_cast<int>(std::round(f.height))};
}

double globalSpaceHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return 0;
    const QRect g = primary->geometry();
    // QRect::bottom() would be one pixel short here, as it returns y + height - 1.
    return g.y() + g.height();
}

Rect globalFrame(const QWidget* window) {
    return fromQtRect(QRectF(window->geometry()), globalSpaceHeight());
}

void setGlobalFrame(QWidget* window, const Rect& frame) {
    window->setGeometry(toQtWindowRect(frame, globalSpaceHeight()));
}

QScreen* screenOf(const QWidget* window) {
    if (window)
        if (QScreen* screen = window->screen()) return screen;
    return QGuiApplication::primaryScreen();
}

std::optional<Rect> visibleFrame(const QScreen* screen) {
    if (!screen) return std::nullopt;
    return fromQtRect(QRectF(screen->availableGeometry()), globalSpaceHeight());
}
