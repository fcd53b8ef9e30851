#pragma once
// Screen access as a test wants it, counting the requests made.
#include "platform/ScreenAccess.h"

class FakeScreenAccess : public ScreenAccess {
  public:
    explicit FakeScreenAccess(bool granted = true)
        : granted(granted) {}
    bool isGranted() const override { return granted; }
    void request() override { ++requests; }

    bool granted;
    int requests = 0;
};
