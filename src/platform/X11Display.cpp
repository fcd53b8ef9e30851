/*
 * Settles Qt's platform name in the environment and probes the X server with a short-lived
 * connection.
 */
#include "platform/X11Display.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdio>

QByteArray qtPlatformFor(const QByteArray& requested) {
    // Qt reads "name:option=value;fallback;..." and tries the first name first.
    const QByteArray first = requested.split(';').first();
    // "xcb:a=b;wayland" gives the name "xcb" and returns "xcb:a=b": the fallbacks are dropped.
    const QByteArray name = first.split(':').first().trimmed();
    if (name == "offscreen" || name == "minimal") return requested;
    if (name == "xcb") return first;
    return QByteArrayLiteral("xcb");
}

bool requireX11Display() {
    const QByteArray platform = qtPlatformFor(qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_QPA_PLATFORM", platform);
    if (!platform.startsWith("xcb")) return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, so the error is asked for separately.
    const bool reached = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (!reached) std::fputs("Caselume needs an X11 display.\n", stderr);
    return reached;
}
