#include "platform/ImageWorkers.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Shared by the caller and its helpers. A helper that the pool starts after the caller
// has left finds it closed and touches nothing else: `work` is gone by then.
struct IndexRun {
    explicit IndexRun(int count, const std::function<void(int)>& work)
        : count(count)
        , work(&work) {}

    const int count;
    const std::function<void(int)>* work;
    std::atomic<int> next{0};

    std::mutex mutex;
    std::condition_variable idle;
    bool closed = false;
    int working = 0; // helpers inside take()

    void take() {
        for (int i; (i = next.fetch_add(1)) < count;)
            (*work)(i);
    }

    void helpOut() {
        {
            std::lock_guard lock(mutex);
            if (closed) return;
            ++working;
        }
        take();
        std::lock_guard lock(mutex);
        --working;
        idle.notify_all();
    }

    void takeAndClose() {
        take();
        std::unique_lock lock(mutex);
        closed = true;
        idle.wait(lock, [this] { return working == 0; });
    }
};

} // namespace

QThreadPool& imageWorkers() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool; // never deleted: workers may still be idling at exit
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

void forEachIndex(QThreadPool& pool, int count, const std::function<void(int)>& work) {
    if (count <= 0) return;
    if (count == 1) {
        work(0);
        return;
    }
    auto run = std::make_shared<IndexRun>(count, work);
    const int helpers = std::min(count - 1, pool.maxThreadCount());
    for (int i = 0; i < helpers; ++i)
        pool.start([run] { run->helpOut(); });
    run->takeAndClose();
}
