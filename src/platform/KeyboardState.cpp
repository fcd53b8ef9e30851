#include "platform/KeyboardState.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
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

// Taking the keyboard on the root tells the window that has the focus it lost it, and
// giving it back tells it it has it again, though the focus never moved: Qt would take
// our window for inactive meanwhile. Those focus events, the ones our own grab and
// ungrab requests caused, are dropped; a real move of the focus during the hold is not.
class GrabFocusFilter : public QAbstractNativeEventFilter {
  public:
    static GrabFocusFilter& instance() {
        static GrabFocusFilter* filter = [] {
            auto* made = new GrabFocusFilter;
            QCoreApplication::instance()->installNativeEventFilter(made);
            return made;
        }();
        return *filter;
    }

    void causedBy(unsigned int sequence) { sequences_[next_++ % 2] = std::uint16_t(sequence); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT) return false;
        // Focus in and out share one layout.
        auto* focus = static_cast<xcb_focus_in_event_t*>(message);
        if (focus->mode != XCB_NOTIFY_MODE_GRAB && focus->mode != XCB_NOTIFY_MODE_UNGRAB) return false;
        return focus->sequence == sequences_[0] || focus->sequence == sequences_[1];
    }

  private:
    GrabFocusFilter() = default;
    // The last grab and ungrab, as the 16 bits an event carries.
    std::uint16_t sequences_[2] = {0, 0};
    unsigned next_ = 0;
};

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
    GrabFocusFilter& filter = GrabFocusFilter::instance();
    // On the root window, which stays viewable whichever of our windows goes: keys meant
    // for our windows still go to them (owner events), all others are reported on the
    // root, where no widget takes them.
    const xcb_grab_keyboard_cookie_t grab = xcb_grab_keyboard(
        connection, 1, rootWindow(connection), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    filter.causedBy(grab.sequence);
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection, grab, nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
}

void releaseKeyboard() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    GrabFocusFilter::instance().causedBy(xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME).sequence);
    xcb_flush(connection);
}
