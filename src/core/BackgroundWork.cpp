/*
 * Creates the shared job pool on first request, and runs a watchdog thread that ends a quit that
 * hangs.
 */
#include "core/BackgroundWork.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>

QThreadPool& BackgroundPools::userInitiated() {
    if (!userInitiated_) {
        userInitiated_ = std::make_unique<QThreadPool>();
        userInitiated_->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return *userInitiated_;
}

void QuitDeadline::arm(int exitStatus, std::chrono::milliseconds limit) {
    watch_ = std::thread([this, exitStatus, limit] {
        std::unique_lock lock(mutex_);
        // The predicate catches a disarm made before this wait began, and ignores spurious
        // wake-ups.
        if (disarm_.wait_for(lock, limit, [this] { return disarmed_; })) return;
        std::_Exit(exitStatus);
    });
}

QuitDeadline::~QuitDeadline() {
    {
        const std::lock_guard lock(mutex_);
        disarmed_ = true;
    }
    disarm_.notify_all();
    // Joined with the mutex released, since the woken thread must retake it.
    if (watch_.joinable()) watch_.join();
}
