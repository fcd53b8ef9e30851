#pragma once
// Work off the main thread: the bounded pools, and the one way results come back.
#include "platform/MainQueue.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

class TextRecognitionPool;

// Runs `work` on `pool`, then `done` with its result on the main thread, unless `owner`
// is gone by then. Call it on the main thread: the guard on `owner` is made here.
template <class Work, class Done>
void runInBackground(QThreadPool& pool, QObject* owner, Work work, Done done) {
    QPointer<QObject> guard(owner);
    pool.start([guard, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            postToMainQueue(guard, std::move(done));
        } else {
            postToMainQueue(guard,
                            [done = std::move(done), result = work()]() mutable { done(std::move(result)); });
        }
    });
}

// The background queues of the application: user-initiated work (import, batch framing)
// on a bounded pool made on first use, and the text-recognition pool of the platform.
// Main thread; the owner of this outlives every job it queued (the destructor waits).
class BackgroundPools {
  public:
    explicit BackgroundPools(TextRecognitionPool* textRecognition = nullptr)
        : textRecognition_(textRecognition) {}

    QThreadPool& userInitiated();
    // None when the platform has no text recognition.
    TextRecognitionPool* textRecognition() const { return textRecognition_; }

  private:
    TextRecognitionPool* textRecognition_;
    std::unique_ptr<QThreadPool> userInitiated_;
};

// Bounds the teardown of a quit. Once armed, the process ends with the given status when
// it is still running after the limit: pools wait for their jobs as they go, and a job
// stuck in a read the system never completes must not keep the process, and with it the
// single-instance socket, alive. Settings are written as they change, so nothing is lost.
// Disarmed when destroyed.
class QuitDeadline {
  public:
    static constexpr std::chrono::milliseconds LIMIT{2000};

    QuitDeadline() = default;
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;

    // Once, when the event loop has ended.
    void arm(int exitStatus, std::chrono::milliseconds limit = LIMIT);

  private:
    std::mutex mutex_;
    std::condition_variable disarm_;
    bool disarmed_ = false;
    // The one thread that can still act while the main thread waits on the others.
    std::thread watch_;
};
