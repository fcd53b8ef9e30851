#pragma once
// The one bounded pool on which the renderer and the PNG encoder spread a single image's
// work, and the way they use it without ever waiting on a queue.
#include <functional>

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
