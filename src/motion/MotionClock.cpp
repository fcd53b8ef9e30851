/*
 * Answers from the real wall clock, the steady clock and random UUIDs, through one shared instance
 * built on the first call to system().
 */
#include "motion/MotionClock.h"

#include <QUuid>

MotionClock& MotionClock::system() {
    static MotionClock clock;
    return clock;
}

QDateTime MotionClock::now() {
    return QDateTime::currentDateTime();
}

std::chrono::steady_clock::time_point MotionClock::steadyNow() {
    return std::chrono::steady_clock::now();
}

QString MotionClock::uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
