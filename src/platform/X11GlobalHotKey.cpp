#include "platform/X11GlobalHotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint16_t HOT_KEY_MODIFIERS = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Lock, NumLock (Mod2) and ScrollLock/AltGr (Mod5) must not stop the key from working,
// so each key code is grabbed once for every combination of them.
constexpr uint16_t IGNORED_MODIFIERS = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_5;
constexpr uint16_t ALL_MODIFIER_BITS = 0xff;
constexpr uint8_t XKB_NEW_KEYBOARD_NOTIFY = 0;
constexpr uint8_t XKB_MAP_NOTIFY = 1;

std::vector<uint16_t> modifierVariants() {
    std::vector<uint16_t> variants;
    for (uint16_t extra = 0; extra <= IGNORED_MODIFIERS; ++extra)
        if ((extra & ~IGNORED_MODIFIERS) == 0) variants.push_back(HOT_KEY_MODIFIERS | extra);
    return variants;
}

std::vector<xcb_keycode_t> keycodesForM(xcb_connection_t* connection) {
    std::vector<xcb_keycode_t> keycodes;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols) return keycodes;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, XK_m)) {
        for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code)
            keycodes.push_back(*code);
        free(found);
    }
    xcb_key_symbols_free(symbols);
    return keycodes;
}

} // namespace

X11GlobalHotKey::X11GlobalHotKey(xcb_connection_t* connection, QObject* parent)
    : GlobalHotKey(parent)
    , connection_(connection) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Keyboard layout changes come as XKB events to clients that use XKB (Qt does),
    // and as core MappingNotify otherwise; the XKB event base tells them apart.
    const char name[] = "XKEYBOARD";
    auto cookie = xcb_query_extension(connection_, sizeof name - 1, name);
    if (auto* reply = xcb_query_extension_reply(connection_, cookie, nullptr)) {
        if (reply->present) xkbFirstEvent_ = reply->first_event;
        free(reply);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotKey::~X11GlobalHotKey() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    unregisterHotKey();
}

GlobalHotKey::Registration X11GlobalHotKey::registerHotKey() {
    unregisterHotKey();
    if (!grab()) return Registration::taken;
    registered_ = true;
    return Registration::registered;
}

void X11GlobalHotKey::unregisterHotKey() {
    if (!registered_) return;
    ungrab();
    registered_ = false;
}

bool X11GlobalHotKey::grab() {
    keycodes_ = keycodesForM(connection_);
    held_ = false;
    if (keycodes_.empty()) return false;
    // Without owner events the keys are reported on the root even while one of our own
    // windows has the focus, so the filter below always recognises them.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes_)
        for (uint16_t modifiers : modifierVariants())
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool allGrabbed = true;
    for (auto cookie : cookies) {
        // BadAccess: another client holds this combination.
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            allGrabbed = false;
            free(error);
        }
    }
    if (!allGrabbed) ungrab();
    return allGrabbed;
}

// Releases only this client's grabs; variants another client holds stay untouched.
void X11GlobalHotKey::ungrab() {
    for (xcb_keycode_t keycode : keycodes_)
        for (uint16_t modifiers : modifierVariants())
            xcb_ungrab_key(connection_, keycode, root_, modifiers);
    xcb_flush(connection_);
    keycodes_.clear();
    held_ = false;
}

void X11GlobalHotKey::regrabAfterMappingChange() {
    regrabQueued_ = false;
    if (registered_ && registerHotKey() != Registration::registered) registered_ = false;
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;

    const bool mappingChanged = type == XCB_MAPPING_NOTIFY ||
                                (xkbFirstEvent_ != 0 && type == xkbFirstEvent_ &&
                                 (event->pad0 == XKB_NEW_KEYBOARD_NOTIFY || event->pad0 == XKB_MAP_NOTIFY));
    if (mappingChanged) {
        // Grab after Qt has seen the change too, once for a burst of notifications.
        if (registered_ && !regrabQueued_) {
            regrabQueued_ = true;
            QTimer::singleShot(0, this, &X11GlobalHotKey::regrabAfterMappingChange);
        }
        return false;
    }

    if (!registered_ || (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_ || std::find(keycodes_.begin(), keycodes_.end(), key->detail) == keycodes_.end())
        return false;

    if (type == XCB_KEY_RELEASE) {
        // The modifiers may be let go first, so a release counts whatever they are.
        if (!held_) return false;
        held_ = false;
        lastReleaseTime_ = key->time;
        return true;
    }
    if ((key->state & ALL_MODIFIER_BITS & ~IGNORED_MODIFIERS) != HOT_KEY_MODIFIERS) return false;
    const bool repeat = held_ || key->time == lastReleaseTime_;
    held_ = true;
    if (!repeat) emit pressed();
    return true;
}

namespace {

class NullGlobalHotKey : public GlobalHotKey {
  public:
    using GlobalHotKey::GlobalHotKey;
    Registration registerHotKey() override { return Registration::unavailable; }
    void unregisterHotKey() override {}
    bool isRegistered() const override { return false; }
};

} // namespace

std::unique_ptr<GlobalHotKey> createGlobalHotKey(QObject* parent) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 && x11->connection()) return std::make_unique<X11GlobalHotKey>(x11->connection(), parent);
    }
    return std::make_unique<NullGlobalHotKey>(parent);
}
