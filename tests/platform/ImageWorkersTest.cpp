#include "platform/ImageWorkers.h"

#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Every item runs exactly once and the call returns, whether the pool has threads to
// spare, has every thread held by other work, or is the pool the caller itself runs on.
TEST(ImageWorkersTest, EveryItemRunsOnceHoweverBusyThePool) {
    enum class Pool { free, allHeld, callerIsItsOnlyThread };
    for (const Pool kind : {Pool::free, Pool::allHeld, Pool::callerIsItsOnlyThread}) {
        SCOPED_TRACE(int(kind));
        QThreadPool pool;
        pool.setMaxThreadCount(kind == Pool::free ? 4 : 1);
        QSemaphore held, done;
        if (kind == Pool::allHeld) pool.start([&] { held.acquire(); });
        std::vector<std::atomic<int>> byIndex(40), byItem(40);
        const auto run = [&] {
            forEachIndex(pool, int(byIndex.size()), [&](int i) { ++byIndex[size_t(i)]; });
            SharedWork work(pool);
            for (size_t i = 0; i < byItem.size(); ++i)
                work.add([&byItem, i] { ++byItem[i]; });
            work.finish();
            done.release();
        };
        if (kind == Pool::callerIsItsOnlyThread)
            pool.start(run);
        else
            run();
        EXPECT_TRUE(done.tryAcquire(1, 20000));
        held.release();
        pool.waitForDone();
        for (size_t i = 0; i < byIndex.size(); ++i) {
            EXPECT_EQ(byIndex[i], 1) << "index " << i;
            EXPECT_EQ(byItem[i], 1) << "item " << i;
        }
    }
}

} // namespace
