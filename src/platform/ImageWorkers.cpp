#include "platform/ImageWorkers.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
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

struct SharedWork::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> queued;
    int running = 0;
    bool closed = false;

    // Takes and runs the oldest queued item; false when there is none or the work is over.
    bool runOne() {
        std::function<void()> item;
        {
            std::lock_guard lock(mutex);
            if (closed || queued.empty()) return false;
            item = std::move(queued.front());
            queued.pop_front();
            ++running;
        }
        item();
        std::lock_guard lock(mutex);
        --running;
        idle.notify_all();
        return true;
    }
};

SharedWork::SharedWork(QThreadPool& pool)
    : pool_(pool)
    , state_(std::make_shared<State>()) {}

SharedWork::~SharedWork() {
    finish();
}

void SharedWork::add(std::function<void()> item) {
    {
        std::lock_guard lock(state_->mutex);
        state_->queued.push_back(std::move(item));
    }
    pool_.start([state = state_] { state->runOne(); });
}

bool SharedWork::runOne() {
    return state_->runOne();
}

void SharedWork::finish() {
    while (state_->runOne()) {
    }
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    state_->idle.wait(lock, [this] { return state_->running == 0; });
}
