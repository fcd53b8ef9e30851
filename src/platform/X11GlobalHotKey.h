#pragma once
// The capture key grabbed on the X root window. Lives on the main thread: presses
// arrive through Qt's native event filter, which sees every event of Qt's own xcb
// connection before Qt does.
#include "platform/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <vector>

class X11GlobalHotKey : public GlobalHotKey, public QAbstractNativeEventFilter {
  public:
    // `connection` must outlive this object (Qt's own connection does).
    explicit X11GlobalHotKey(xcb_connection_t* connection, QObject* parent = nullptr);
    ~X11GlobalHotKey() override;

    Registration registerHotKey() override;
    void unregisterHotKey() override;
    bool isRegistered() const override { return registered_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    bool grab();
    void ungrab();
    void regrabAfterMappingChange();

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    uint8_t xkbFirstEvent_ = 0;
    // The key codes that carry the keysym m in the current keyboard mapping, as grabbed.
    std::vector<xcb_keycode_t> keycodes_;
    bool registered_ = false;
    bool regrabQueued_ = false;
    // Auto-repeat arrives either as extra presses (detectable auto-repeat) or as
    // release/press pairs that share one server time; both count as one press.
    bool held_ = false;
    xcb_timestamp_t lastReleaseTime_ = 0;
};
