/*
 * Runs recognition jobs on a bounded thread pool in two stages: a job works on a pool thread and
 * returns a closure, which is then posted to the main queue under the caller's context. The public
 * entry points differ in where the image comes from, and all pass through one private method that
 * counts unfinished jobs and checks for a stop. The job that brings the count to zero schedules
 * the release of freed memory.
 */
#include "platform/TextRecognitionPool.h"

#include "platform/MainQueue.h"
#include "platform/Memory.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

int TextRecognitionPool::engineLimit() {
    // The lower bound keeps at least one thread; with MAX_ENGINES at 4, 2 cores give 2 and 16 give
    // 4.
    return std::clamp(QThread::idealThreadCount(), 1, MAX_ENGINES);
}

TextRecognitionPool::TextRecognitionPool(const TextRecognizer& recognizer, int maxThreads,
                                         std::chrono::milliseconds idleExpiry)
    : recognizer_(recognizer)
    , pool_(std::make_unique<QThreadPool>())
    , idleExpiry_(idleExpiry)
    , application_(QCoreApplication::instance()) {
    // Zero or a negative number asks for the full limit; with a limit of 4, a request for 6 gives
    // 4 and one for 2 stays 2.
    pool_->setMaxThreadCount(maxThreads > 0 ? std::min(maxThreads, engineLimit()) : engineLimit());
    // Each thread's engine is thread-local: it goes when its thread does.
    pool_->setExpiryTimeout(int(idleExpiry.count()));
}

TextRecognitionPool::~TextRecognitionPool() {
    // Clearing comes first, or the wait would run the whole queue. The wait is needed because
    // running jobs use this object and its recogniser.
    pool_->clear();
    pool_->waitForDone();
}

void TextRecognitionPool::recognizeTextAsync(QImage image, const QPointer<QObject>& context, Completion done,
                                             const RecognitionSettings& settings) {
    start(
        [this, image = std::move(image), settings, done = std::move(done)]() -> std::function<void()> {
            return [done, result = recognizer_.recognizeText(image, settings)] {
                if (done) done(result);
            };
        },
        context);
}

void TextRecognitionPool::recognizeTextAsync(std::function<QImage()> load,
                                             const RecognitionSettings& settings,
                                             const QPointer<QObject>& context, Completion done) {
    start(
        [this, load = std::move(load), settings, done = std::move(done)]() -> std::function<void()> {
            std::optional<RecognizedText> result;
            // A null image leaves the result without a value, the same answer a failed or stopped
            // recognition gives.
            if (const QImage image = load(); !image.isNull())
                result = recognizer_.recognizeText(image, settings);
            return [done, result = std::move(result)] {
                if (done) done(result);
            };
        },
        context);
}

void TextRecognitionPool::recognizeTextAsync(const QString& path, const QPointer<QObject>& context,
                                             Completion done) {
    start(
        [this, path, done = std::move(done)]() -> std::function<void()> {
            const QImage image = loadImageForRecognition(path);
            std::optional<RecognizedText> result =
                image.isNull() ? RecognizedText{} : recognizer_.recognizeText(image, TEXT_INDEX_READING);
            return [done, result = std::move(result)] {
                if (done) done(result);
            };
        },
        context);
}

void TextRecognitionPool::run(const QPointer<QObject>& context, std::function<std::function<void()>()> work) {
    start(std::move(work), context);
}

void TextRecognitionPool::start(std::function<std::function<void()>()> job,
                                const QPointer<QObject>& context) {
    // Counted before the job is queued, so that a quick job cannot lower the count before it was
    // raised.
    unfinished_->fetch_add(1);
    pool_->start([&recognizer = recognizer_, job = std::move(job), context, unfinished = unfinished_,
                  application = application_, releaseAfter = idleExpiry_ + std::chrono::milliseconds(500)] {
        QThread* thread = QThread::currentThread();
        if (thread->objectName() != THREAD_NAME) thread->setObjectName(THREAD_NAME);
        // Once reading has stopped (a quit), a job does not start, not even the loading of
        // its image, and one cut short has nothing to tell.
        std::function<void()> then;
        if (!recognizer.readingStopped()) then = job();
        // Checked again because reading may stop while the job runs.
        if (then && !recognizer.readingStopped()) postToMainQueue(context, std::move(then));
        // The value before the subtraction is returned, so 1 marks the last unfinished job.
        if (unfinished->fetch_sub(1) != 1) return;
        // The pool has drained: once its threads have expired with their engines, hand
        // what they freed back to the system. A later job only makes this early.
        postToMainQueue(application, [releaseAfter] {
            // The timer needs a thread with an event loop, hence the main one. By default it fires
            // after 2000 + 500 ms, leaving idle threads time to expire first.
            QTimer::singleShot(releaseAfter, QCoreApplication::instance(), [] { releaseFreedMemory(); });
        });
    });
}

int TextRecognitionPool::maxThreadCount() const {
    return pool_->maxThreadCount();
}

void TextRecognitionPool::waitForDone() {
    pool_->waitForDone();
}
