#include "shell/OwnPopupWatch.h"

#include "core/OwnPopups.h"
#include "platform/ScreenPixels.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Room around a pop-up for the shadow a compositor draws under it, in points.
constexpr int SHADOW_MARGIN = 16;

bool isPopup(const QObject* object) {
    if (!object->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(object);
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Popup || type == Qt::ToolTip);
}

} // namespace

OwnPopupWatch::OwnPopupWatch(OwnPopups& popups, QObject* parent)
    : QObject(parent)
    , popups_(popups) {
    qApp->installEventFilter(this);
}

OwnPopupWatch::~OwnPopupWatch() {
    qApp->removeEventFilter(this);
    for (QObject* popup : std::as_const(shown_))
        popups_.hidden(popup);
}

bool OwnPopupWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Move && type != QEvent::Resize)
        return false;
    if (!isPopup(watched)) return false;
    auto* popup = static_cast<QWidget*>(watched);
    if (type == QEvent::Hide) {
        if (shown_.remove(popup)) popups_.hidden(popup);
    } else if (type == QEvent::Show || shown_.contains(popup)) {
        // A show event comes before the window is mapped, so the pop-up is reported
        // before any of its pixels can be on the screen.
        report(popup);
    }
    return false;
}

void OwnPopupWatch::forget(QObject* popup) {
    if (shown_.remove(popup)) popups_.hidden(popup);
}

void OwnPopupWatch::report(QWidget* popup) {
    shown_.insert(popup);
    // A pop-up deleted while shown may never send its hide event here.
    connect(popup, &QObject::destroyed, this, &OwnPopupWatch::forget, Qt::UniqueConnection);
    const QRectF area =
        QRectF(popup->frameGeometry()).adjusted(-SHADOW_MARGIN, -SHADOW_MARGIN, SHADOW_MARGIN, SHADOW_MARGIN);
    popups_.shown(popup, wholePixels(ScreenPixelMap::current().toPixels(area)));
}
