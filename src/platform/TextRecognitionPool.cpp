#include "platform/TextRecognitionPool.h"

#include "platform/MainQueue.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

TextRecognitionPool::TextRecognitionPool(const TextRecognizer& recognizer, int maxThreads)
    : recognizer_(recognizer)
    , pool_(std::make_unique<QThreadPool>()) {
    const int cores = std::max(1, QThread::idealThreadCount());
    pool_->setMaxThreadCount(maxThreads > 0 ? std::min(maxThreads, cores) : cores);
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
    pool_->start([job = std::move(job), context, done = std::move(done)] {
        postToMainQueue(context, [done, result = job()] {
            if (done) done(result);
        });
    });
}
int TextRecognitionPool::maxThreadCount() const {
    return pool_->maxThreadCount();
}

void TextRecognitionPool::waitForDone() {
    pool_->waitForDone();
}
