// The text-recognition pool's bounds: how many engines read at once, when they go, and
// that a queued job holds no pixels. A recogniser that keeps one "engine" per thread, as
// the real one does, stands in.
#include "platform/TextRecognitionPool.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts the engines alive (one made per thread on first use, gone when the thread ends)
// and the most that read at once.
class EngineCountingRecognizer : public TextRecognizer {
  public:
    static inline std::atomic<int> alive = 0;
    mutable std::atomic<int> reading = 0;
    mutable std::atomic<int> mostReading = 0;
    mutable std::atomic<int> finished = 0;
    std::chrono::milliseconds readTime = 20ms;

    std::optional<RecognizedText> recognizeText(const QImage& image,
                                                const RecognitionSettings&) const override {
        thread_local Engine engine;
        const int now = ++reading;
        int most = mostReading;
        while (now > most && !mostReading.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(readTime);
        --reading;
        ++finished;
        RecognizedText text;
        text.lines.push_back({QString::number(image.width()), image.rect()});
        return text;
    }
    using TextRecognizer::recognizeText;

  private:
    struct Engine {
        Engine() { ++alive; }
        ~Engine() { --alive; }
    };
};

QImage picture(int width) {
    QImage image(width, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Runs the main queue until `condition` holds or 10 s have passed.
bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 10000);
}

TEST(TextRecognitionPool, NeverReadsWithMoreEnginesThanCoresAndNeverMoreThanFour) {
    const int limit = std::min(QThread::idealThreadCount(), TextRecognitionPool::MAX_ENGINES);
    EXPECT_EQ(TextRecognitionPool::engineLimit(), limit);
    struct Case {
        int asked;
        int engines;
    };
    for (const Case& c : {Case{0, limit}, Case{1, 1}, Case{64, limit}}) {
        SCOPED_TRACE(c.asked);
        EngineCountingRecognizer recognizer;
        TextRecognitionPool pool(recognizer, c.asked);
        EXPECT_EQ(pool.maxThreadCount(), c.engines);
        QObject context;
        int done = 0;
        constexpr int JOBS = 12;
        for (int n = 0; n < JOBS; ++n) {
            if (n % 3 == 0)
                pool.run(&context, [&recognizer] {
                    recognizer.recognizeText(picture(5));
                    return std::function<void()>([] {});
                });
            pool.recognizeTextAsync(picture(n + 1), &context, [&done](const auto&) { ++done; });
        }
        ASSERT_TRUE(waitFor([&] { return done == JOBS; }));
        EXPECT_LE(recognizer.mostReading, c.engines);
        EXPECT_GE(recognizer.mostReading, 1);
    }
}

TEST(TextRecognitionPool, AnIdlePoolLetsGoOfItsEngines) {
    EngineCountingRecognizer recognizer;
    TextRecognitionPool pool(recognizer, 0, 100ms);
    QObject context;
    int done = 0;
    for (int n = 0; n < 8; ++n)
        pool.recognizeTextAsync(picture(n + 1), &context, [&done](const auto&) { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 8; }));
    EXPECT_GE(EngineCountingRecognizer::alive, 1);
    EXPECT_LE(EngineCountingRecognizer::alive, TextRecognitionPool::engineLimit());
    // The threads expire with their engines; a later job makes a fresh one.
    EXPECT_TRUE(waitFor([] { return EngineCountingRecognizer::alive == 0; }));
    pool.recognizeTextAsync(picture(3), &context, [&done](const auto&) { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 9; }));
    EXPECT_TRUE(waitFor([] { return EngineCountingRecognizer::alive == 0; }));
}

TEST(TextRecognitionPool, AQueuedJobLoadsItsImageOnlyWhenItStarts) {
    EngineCountingRecognizer recognizer;
    TextRecognitionPool pool(recognizer, 1);
    QObject context;
    // Loads that came while an earlier loaded image was still waiting to be read.
    std::atomic<int> loads = 0, early = 0;
    std::vector<std::optional<RecognizedText>> results;
    for (int n = 0; n < 4; ++n) {
        // The third image cannot be loaded: it is not read and reports no text.
        auto load = [n, &loads, &early, &recognizer] {
            if (loads++ != recognizer.finished + (n > 2 ? 1 : 0)) ++early;
            return n == 2 ? QImage() : picture(n + 1);
        };
        pool.recognizeTextAsync(load, TEXT_INDEX_READING, &context,
                                [&results](const std::optional<RecognizedText>& r) { results.push_back(r); });
    }
    ASSERT_TRUE(waitFor([&] { return results.size() == 4; }));
    EXPECT_EQ(early, 0);
    for (int n : {0, 1, 3}) {
        ASSERT_TRUE(results[size_t(n)]) << n;
        EXPECT_EQ(results[size_t(n)]->joinedText(), QString::number(n + 1));
    }
    EXPECT_FALSE(results[2]);
    EXPECT_EQ(recognizer.finished, 3);
}

TEST(TextRecognitionPool, NothingComesBackOnceTheContextIsGone) {
    EngineCountingRecognizer recognizer;
    TextRecognitionPool pool(recognizer, 1);
    auto context = std::make_unique<QObject>();
    bool called = false;
    pool.recognizeTextAsync(picture(4), context.get(), [&called](const auto&) { called = true; });
    pool.waitForDone();
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Once reading stops (a quit), a queued job neither loads its file or image nor reads it,
// and nothing comes back from it.
TEST(TextRecognitionPool, JobsThatStartOnceReadingStoppedDoNothing) {
    EngineCountingRecognizer recognizer;
    TextRecognitionPool pool(recognizer, 1);
    QObject context;
    recognizer.stopReading();
    std::atomic<int> loads = 0;
    int called = 0;
    pool.recognizeTextAsync([&loads] { return ++loads, picture(2); }, TEXT_INDEX_READING, &context,
                            [&called](const auto&) { ++called; });
    pool.recognizeTextAsync(QStringLiteral("/nonexistent/shot.png"), &context,
                            [&called](const auto&) { ++called; });
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(recognizer.finished, 0);
    EXPECT_EQ(called, 0);
}

} // namespace
