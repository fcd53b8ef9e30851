#include "platform/KeyboardState.h"

#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_keysym_t keysymOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    default:
        return XCB_NO_SYMBOL;
    }
}

std::vector<xcb_keycode_t> keycodesOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols) return keycodes;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code)
            keycodes.push_back(*code);
        std::free(found);
    }
    xcb_key_symbols_free(symbols);
    return keycodes;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

} // namespace

std::optional<bool> keyIsDown(int qtKey) {
    xcb_connection_t* connection = x11Connection();
    const xcb_keysym_t keysym = keysymOf(qtKey);
    if (!connection || keysym == XCB_NO_SYMBOL) return std::nullopt;
    const std::vector<xcb_keycode_t> keycodes = keycodesOf(connection, keysym);
    if (keycodes.empty()) return std::nullopt;
    xcb_query_keymap_reply_t* keymap =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!keymap) return std::nullopt;
    bool down = false;
    for (const xcb_keycode_t code : keycodes)
        down = down || (keymap->keys[code / 8] & (1u << (code % 8))) != 0;
    std::free(keymap);
    return down;
}

bool holdKeyboard() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return false;
    // On the root window, which is always viewable: the keys are reported there, where
    // no widget takes them.
    xcb_grab_keyboard_reply_t* reply =
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, rootWindow(connection), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
}

void releaseKeyboard() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
}
