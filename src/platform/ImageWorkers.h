#pragma once
// The one bounded pool on which the renderer and the PNG encoder spread a single image's
// work, and the way they use it without ever waiting on a queue.
#include <functional>
#include <memory>

class QThreadPool;

// Process-wide, as many threads as cores. Lives until the process ends.
QThreadPool& imageWorkers();

// Calls work(i) once for every i in [0, count): on the calling thread and on whichever
// of pool's threads come free meanwhile. The caller takes the next index itself instead
// of waiting for a queued task, and waits only for indices already being worked on, so
// the call finishes even when the pool is busy with other work or with this very caller
// (a batch framing files on the same pool). A busy pool thus means serial work, never a
// second pool or a deadlock. `work` runs on several threads at once.
void forEachIndex(QThreadPool& pool, int count, const std::function<void(int)>& work);

// Work items handed to a pool as they become ready, with the same rule: whatever no pool
// thread has started by finish() the calling thread runs itself, and it waits only for
// items already running. Items may refer to the caller's locals: none runs after
// finish() returns. Owned and driven by one thread; items run on any.
class SharedWork {
  public:
    explicit SharedWork(QThreadPool& pool);
    ~SharedWork(); // finishes
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;

    void add(std::function<void()> item);
    // Runs the oldest item no thread has started; false when there is none.
    bool runOne();
    void finish();

  private:
    struct State;
    QThreadPool& pool_;
    std::shared_ptr<State> state_;
};
