#pragma once
// A hot key that registers as the test says and is pressed by the test.
#include "platform/GlobalHotKey.h"

class FakeGlobalHotKey : public GlobalHotKey {
    Q_OBJECT
  public:
    using GlobalHotKey::GlobalHotKey;

    // What the next registrations answer.
    Registration answer = Registration::registered;
    int registerCalls = 0;
    int unregisterCalls = 0;

    Registration registerHotKey() override;
    void unregisterHotKey() override;
    bool isRegistered() const override { return registered_; }

    // A press of the key combination, as the X server would report it.
    void press() { emit pressed(); }

  private:
    bool registered_ = false;
};
