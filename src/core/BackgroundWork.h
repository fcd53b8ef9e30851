#pragma once
// Work off the main thread: the bounded pools, and the one way results come back.
#include "platform/MainQueue.h"

#include <QThreadPool>

#include <memory>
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
