#pragma once
// Helpers for one call, borrowed from a bounded pool the caller names.
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <mutex>

// Each helper starts only on a thread of the pool that is free right then, never queued:
// a job already running on that pool that waits for its helpers cannot starve it, and the
// caller does whatever work no helper took. Destruction waits for every started one.
class BorrowedThreads {
  public:
    BorrowedThreads() = default;
    BorrowedThreads(const BorrowedThreads&) = delete;
    BorrowedThreads& operator=(const BorrowedThreads&) = delete;
    ~BorrowedThreads() { wait(); }

    // Runs `work` on a free thread of `pool`; false, and nothing run, when there is none
    // free or no pool.
    bool tryStart(QThreadPool* pool, std::function<void()> work) {
        if (!pool) return false;
        {
            std::lock_guard lock(mutex_);
            ++running_;
        }
        const bool started = pool->tryStart([this, work = std::move(work)] {
            work();
            std::lock_guard lock(mutex_);
            if (--running_ == 0) ended_.notify_all();
        });
        if (!started) {
            std::lock_guard lock(mutex_);
            --running_;
        } else {
            ++started_;
        }
        return started;
    }

    // How many helpers were started.
    int started() const { return started_; }

    // Until every started helper has returned.
    void wait() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return running_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
    int started_ = 0;
};
