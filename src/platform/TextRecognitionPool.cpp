#include "platform/TextRecognitionPool.h"

#include <QCoreApplication>
#include <QPointer>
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

void TextRecognitionPool::recognizeTextAsync(QImage image, QObject* context, Completion done) {
    start([this, image = std::move(image)] { return recognizer_.recognizeText(image); }, context,
          std::move(done));
}

void TextRecognitionPool::recognizeTextAsync(const QString& path, QObject* context, Completion done) {
    start([this, path] { return recognizer_.recognizeText(path); }, context, std::move(done));
}

void TextRecognitionPool::start(std::function<std::optional<RecognizedText>()> job, QObject* context,
                                Completion done) {
    // The guard is read only on the main thread, where `context` lives and is deleted.
    QPointer<QObject> guard(context);
    pool_->start([job = std::move(job), guard, done = std::move(done)] {
        std::optional<RecognizedText> result = job();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) // the application has ended: nobody is left to tell
            return;
        QMetaObject::invokeMethod(
            application,
            [guard, done, result = std::move(result)] {
                if (guard && done) done(result);
            },
            Qt::QueuedConnection);
    });
}

int TextRecognitionPool::maxThreadCount() const {
    return pool_->maxThreadCount();
}

void TextRecognitionPool::waitForDone() {
    pool_->waitForDone();
}
