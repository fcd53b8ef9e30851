#pragma once
// Background text recognition on a bounded pool: at most as many threads as the machine
// has cores and never more than MAX_ENGINES, each holding one recognition engine, with
// every result handed back to the main thread. The text index, its rebuild and grab text
// all read here, so their engines together stay within that bound. A thread idle for the
// expiry ends and takes its engine with it; once the pool has drained, the freed memory
// goes back to the system.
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
    // More engines than this buy little speed for their memory, however many cores there are.
    static constexpr int MAX_ENGINES = 4;
    // The name of the pool's threads.
    static inline const QString THREAD_NAME = QStringLiteral("Text recognition");

    // min(cores, MAX_ENGINES).
    static int engineLimit();

    // `recognizer` must outlive the pool. `maxThreads` (0: engineLimit()) is capped at
    // engineLimit().
    explicit TextRecognitionPool(const TextRecognizer& recognizer, int maxThreads = 0,
                                 std::chrono::milliseconds idleExpiry = IDLE_THREAD_EXPIRY);
    // Drops the jobs that have not started and waits for the running ones (which a quit
    // cuts short by stopping the recogniser's reading first).
    ~TextRecognitionPool();
    TextRecognitionPool(const TextRecognitionPool&) = delete;
    TextRecognitionPool& operator=(const TextRecognitionPool&) = delete;

    // Recognises in the background; `done` then runs on the main thread, and not at all
    // when `context` is gone by then, nor once the recogniser's reading has stopped (a
    // quit): a job still queued then does not start. Callable from any thread, with a
    // guard made on the main thread.
    void recognizeTextAsync(QImage image, const QPointer<QObject>& context, Completion done,
                            const RecognitionSettings& settings = TEXT_INDEX_READING);
    // The same for the image that `load` returns, called on the pool's thread when the
    // job starts, so that a queued job holds no pixels. An image that cannot be loaded
    // (null) is not read: `done` gets none.
    void recognizeTextAsync(std::function<QImage()> load, const RecognitionSettings& settings,
                            const QPointer<QObject>& context, Completion done);
    // The same for an image file, read on the pool as the text index reads it; an
    // unreadable file has no text.
    void recognizeTextAsync(const QString& path, const QPointer<QObject>& context, Completion done);

    // Runs `work` on one of the pool's threads, where it may recognise with the pool's
    // recogniser; what it returns then runs on the main thread unless `context` is gone.
    void run(const QPointer<QObject>& context, std::function<std::function<void()>()> work);

    int maxThreadCount() const;
    // Blocks until every queued job has run; their `done` calls are then queued on the
    // main thread.
    void waitForDone();

  private:
    void start(std::function<std::function<void()>()> job, const QPointer<QObject>& context);

    const TextRecognizer& recognizer_;
    std::unique_ptr<QThreadPool> pool_;
    std::chrono::milliseconds idleExpiry_;
    // Jobs queued or running; the last one to end schedules the memory's release.
    std::shared_ptr<std::atomic<int>> unfinished_ = std::make_shared<std::atomic<int>>(0);
    QPointer<QObject> application_; // made on the main thread
};
