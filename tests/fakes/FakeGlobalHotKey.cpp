/*
 * Registering returns the scripted answer; any but registered also clears an earlier registration.
 */
#include "fakes/FakeGlobalHotKey.h"

GlobalHotKey::Registration FakeGlobalHotKey::registerHotKey() {
    ++registerCalls;
    registered_ = answer == Registration::registered;
    return answer;
}

void FakeGlobalHotKey::unregisterHotKey() {
    ++unregisterCalls;
    registered_ = false;
}
