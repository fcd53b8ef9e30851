#include "platform/TextRecognitionPool.h"

#include "platform/MainQueue.h"
#include "platform/Memory.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

TextRecognitionPool::TextRecognitionPool(const TextRecognizer& recognizer, int maxThreads)
    : recognizer_(recognizer)
    , pool_(std::make_unique<QThreadPool>())
    , application_(QCoreApplication::instance()) {
    const int cores = std::max(1, QThread::idealThreadCount());
    pool_->setMaxThreadCount(maxThreads > 0 ? std::min(maxThreads, cores) : cores);
    // Each thread's engine is thread-local: it goes when its thread does.
    pool_->setExpiryTimeout(int(IDLE_THREAD_EXPIRY.count()));
}

TextRecognitionPool::~TextRecognitionPool() {
    pool_->clear();
    pool_->waitForDone();
}

void TextRecognitionPool::recognizeTextAsync(QImage image, const QPointer<QObject>& context,
                                             Completion done) {
    start([this, image = std::move(image)] { return recognizer_.recognizeText(image); }, context,
          std::move(done));
}

void TextRecognitionPool::recognizeTextAsync(const QString& path, const QPointer<QObject>& context,
                                             Completion done) {
    start([this, path] { return recognizer_.recognizeText(path); }, context, std::move(done));
}

void TextRecognitionPool::start(std::function<std::optional<RecognizedText>()> job,
                                const QPointer<QObject>& context, Completion done) {
    unfinished_->fetch_add(1);
    pool_->start([job = std::move(job), context, done = std::move(done), unfinished = unfinished_,
                  application = application_] {
        postToMainQueue(context, [done, result = job()] {
            if (done) done(result);
        });
        if (unfinished->fetch_sub(1) != 1) return;
        // The pool has drained: once its threads have expired with their engines, hand
        // what they freed back to the system. A later job only makes this early.
        postToMainQueue(application, [] {
            QTimer::singleShot(IDLE_THREAD_EXPIRY + std::chrono::milliseconds(500), QCoreApplication::instance(),
                               [] { releaseFreedMemory(); });
        });
    });
}
int TextRecognitionPool::maxThreadCount() const {
    return pool_->maxThreadCount();
}

void TextRecognitionPool::waitForDone() {
    pool_->waitForDone();
}
