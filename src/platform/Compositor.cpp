/*
 * Asks the X server two questions over Qt's own xcb connection, and answers true without asking
 * when the platform is not X11 or has no connection. Each request waits for its reply. The
 * compositor is looked up on every call, so its start or end shows, while the extension's answer
 * is kept.
 */
#include "platform/Compositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

bool compositingManagerRunning() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return true;

    const char* name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    // A failed request gives a null reply and counts as no compositor.
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // Only-if-exists: no atom means no compositor ever claimed it.
    if (selection == XCB_ATOM_NONE) return false;

    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

bool windowGrabReadsOwnContents() {
    // The first answer stays for the whole run, so QGuiApplication must exist before the first
    // call.
    static const bool present = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return true;
        const char* name = "Composite";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, std::strlen(name), name), nullptr);
        // A null reply counts as absent, and std::free accepts it.
        const bool found = reply && reply->present;
        std::free(reply);
        return found;
    }();
    return present;
}
