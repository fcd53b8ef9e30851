// Work on a pool hands its result to the main thread, and only while its owner lives.
#include "core/BackgroundWork.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

TEST(BackgroundWork, ResultArrivesOnTheMainThreadWhileTheOwnerLives) {
    QThreadPool pool;
    QObject owner;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    std::optional<int> result;
    runInBackground(
        pool, &owner,
        [&] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        });
    QTRY_VERIFY(result.has_value());
    EXPECT_EQ(*result, 42);
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());

    bool voidDone = false;
    runInBackground(
        pool, &owner, [] {}, [&] { voidDone = QThread::currentThread() == owner.thread(); });
    QTRY_VERIFY(voidDone);
}

TEST(BackgroundWork, CompletionIsSkippedOnceTheOwnerIsGone) {
    QThreadPool pool;
    auto owner = std::make_unique<QObject>();
    QSemaphore release;
    bool called = false;
    runInBackground(
        pool, owner.get(),
        [&] {
            release.acquire(); // the owner goes while the work runs
            return 1;
        },
        [&](int) { called = true; });
    owner.reset();
    release.release();
    pool.waitForDone();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST(BackgroundWork, PostedTaskIsDroppedWhenTheOwnerWentBeforeItsTurn) {
    auto owner = std::make_unique<QObject>();
    bool called = false;
    postToMainQueue(owner.get(), [&] { called = true; });
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// As after the event loop: a pool waits for its jobs as it goes, and one job never ends.
TEST(QuitDeadlineDeathTest, AStuckJobDoesNotHoldTheQuitPastTheLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitDeadline deadline;
            QSemaphore never;
            {
                BackgroundPools pools;
                pools.userInitiated().start([&never] { never.acquire(); });
                deadline.arm(7);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(QuitDeadline, ATeardownWithinTheLimitGoesOnNormally) {
    {
        QuitDeadline deadline;
        deadline.arm(7, std::chrono::milliseconds(100));
    }
    QThread::msleep(300); // still running: the deadline was disarmed
}

} // namespace
