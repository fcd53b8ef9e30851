#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, strlen(name), name);
    xcb_atom_t result = XCB_NONE;
    if (auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
        result = reply->atom;
        free(reply);
    }
    return result;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                uint32_t d0, uint32_t d1, uint32_t d2) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = 1; // source indication: a normal application
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

xcb_connection_t* x11Connection(const QWidget* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void setOnAllDesktops(QWidget* window) {
    xcb_connection_t* connection = x11Connection(window);
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    constexpr uint32_t ALL_DESKTOPS = 0xFFFFFFFF;
    constexpr uint32_t STATE_ADD = 1;

    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    // The property covers a window the manager has not mapped yet; the messages a
    // mapped one, which the manager owns from then on.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &ALL_DESKTOPS);
    if (window->isVisible()) {
        sendToRoot(connection, root, id, desktop, ALL_DESKTOPS, 0, 0);
        sendToRoot(connection, root, id, state, STATE_ADD, sticky, 0);
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    }
    xcb_flush(connection);
}

void setNoCompositorShadow(QWidget* window) {
    xcb_connection_t* connection = x11Connection(window);
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    constexpr uint32_t NO_SHADOW = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_COMPTON_SHADOW"),
                        XCB_ATOM_CARDINAL, 32, 1, &NO_SHADOW);
    xcb_flush(connection);
}
