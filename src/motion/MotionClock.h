#pragma once
// The clocks the motion features read, so that tests can set them: the wall clock names
// the files, the steady clock spaces Scene Snap's saves, and a fresh UUID sets apart two
// movies started in the same second. Main thread.
#include <QDateTime>
#include <QString>

#include <chrono>

class MotionClock {
  public:
    virtual ~MotionClock() = default;

    // The real clocks.
    static MotionClock& system();

    virtual QDateTime now();
    virtual std::chrono::steady_clock::time_point steadyNow();
    // Upper case, without braces.
    virtual QString uuid();
};
