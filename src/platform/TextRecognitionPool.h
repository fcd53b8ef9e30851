#pragma once
// Background text recognition on a bounded pool: at most as many threads as the machine
// has cores, each holding one recognition engine, with every result handed back to the
// main thread. A thread idle for IDLE_THREAD_EXPIRY ends and takes its engine with it;
// once the pool has drained, the freed memory goes back to the system.
#include "platform/TextRecognizer.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

class TextRecognitionPool {
  public:
    using Completion = std::function<void(const std::optional<RecognizedText>&)>;
    // An engine holds tens of megabytes; an idle thread keeps its one this long.
    static constexpr std::chrono::milliseconds IDLE_THREAD_EXPIRY{2000};

    // `recognizer` must outlive the pool. `maxThreads` (0: one per core) is capped at the
    // number of cores.
    explicit TextRecognitionPool(const TextRecognizer& recognizer, int maxThreads = 0);
    // Drops the jobs that have not started and waits for the running ones.
    ~TextRecognitionPool();
    TextRecognitionPool(const TextRecognitionPool&) = delete;
    TextRecognitionPool& operator=(const TextRecognitionPool&) = delete;

    // Recognises in the background; `done` then runs on the main thread, and not at all
    // when `context` is gone by then. Callable from any thread, with a guard made on the
    // main thread.
    void recognizeTextAsync(QImage image, const QPointer<QObject>& context, Completion done);
    // The same for an image file, read on the pool; an unreadable file has no text.
    void recognizeTextAsync(const QString& path, const QPointer<QObject>& context, Completion done);

    int maxThreadCount() const;
    // Blocks until every queued job has run; their `done` calls are then queued on the
    // main thread.
    void waitForDone();

  private:
    void start(std::function<std::optional<RecognizedText>()> job, const QPointer<QObject>& context,
               Completion done);

    const TextRecognizer& recognizer_;
    std::unique_ptr<QThreadPool> pool_;
    // Jobs queued or running; the last one to end schedules the memory's release.
    std::shared_ptr<std::atomic<int>> unfinished_ = std::make_shared<std::atomic<int>>(0);
    QPointer<QObject> application_; // made on the main thread
};
