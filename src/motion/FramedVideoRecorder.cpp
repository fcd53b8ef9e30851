#include "motion/FramedVideoRecorder.h"

#include "core/OwnPopups.h"
#include "platform/MovieWriter.h"
#include "platform/ScreenRegionGrabber.h"

#include <QFile>
#include <QMetaObject>

#include <pthread.h>

#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

const QString SCREEN_LOST = QStringLiteral("The screen area can no longer be read.");

Clock::time_point deadline(Clock::time_point start, long long frame) {
    return start + std::chrono::nanoseconds(frame * 1'000'000'000LL / FramedVideoRecorder::FRAMES_PER_SECOND);
}

// A frame's time is its deadline's, counted from the first grab: the movie keeps an even
// pace however late the grab itself came.
qint64 frameTicks(long long frame) {
    return frame * MovieWriter::TICKS_PER_SECOND / FramedVideoRecorder::FRAMES_PER_SECOND;
}

// Copies `image` into `copy`, reusing its memory when nothing else holds it.
void copyInto(const QImage& image, QImage& copy) {
    if (copy.size() != image.size() || copy.format() != image.format() || !copy.isDetached()) {
        copy = image.copy();
        return;
    }
    const qsizetype rowBytes = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(copy.scanLine(y), image.constScanLine(y), size_t(rowBytes));
}

} // namespace

FramedVideoRecorder::FramedVideoRecorder(const RecordingArea& area, const StyleConfig& style,
                                         const QString& outputPath, GrabberFactory openGrabber,
                                         WriterFactory createWriter, const OwnPopups* popups)
    : area_(area)
    , style_(style)
    , outputPath_(outputPath)
    , canvas_(videoCanvas(area.points.size(), area.pixelScale))
    , openGrabber_(openGrabber ? std::move(openGrabber) : GrabberFactory(openScreenRegionGrabber))
    , createWriter_(createWriter ? std::move(createWriter) : WriterFactory(createMovieWriter))
    , popups_(popups) {}

FramedVideoRecorder::~FramedVideoRecorder() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopRequested = true;
    }
    shared_->changed.notify_all();
    if (captureThread_.joinable()) captureThread_.join();
    if (sampleThread_.joinable()) sampleThread_.join();
}

QSize FramedVideoRecorder::canvasSize() const {
    return canvas_ ? QSize(canvas_->width, canvas_->height) : QSize();
}

void FramedVideoRecorder::start() {
    if (ready_ || !canvas_ || area_.pixels.isEmpty()) return;
    QFile::remove(outputPath_);
    writer_ = createWriter_(outputPath_, canvasSize(), nullptr);
    if (!writer_) return;
    ready_ = true;
    compositor_ = std::make_unique<VideoFrameCompositor>(*canvas_, style_);
    sampleThread_ = std::thread([this] { processSamples(); });
    captureThread_ = std::thread([this] { capture(); });
}

bool FramedVideoRecorder::isReady() const {
    return ready_;
}

void FramedVideoRecorder::stop(Completion completion) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->stopRequested) return;
    shared_->stopRequested = true;
    if (!ready_) {
        shared_->completed = true;
        const std::optional<QString> error = firstError_ ? firstError_ : shared_->streamError;
        lock.unlock();
        shared_->changed.notify_all();
        if (completion) completion(std::nullopt, error);
        return;
    }
    shared_->completion = std::move(completion);
    lock.unlock();
    shared_->changed.notify_all();
}

bool FramedVideoRecorder::waitUntilStopped(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, timeout, [this] { return shared_->completed; });
}

FramedVideoRecorder::Statistics FramedVideoRecorder::statistics() const {
    return {deadlines_.load(), grabbed_.load(), leftOut_.load(), appended_.load()};
}

// The recorder's own thread: opens the stream, then grabs one frame per deadline and
// hands it to the worker when the worker is free.
void FramedVideoRecorder::capture() {
    pthread_setname_np(pthread_self(), "video-capture");
    std::unique_ptr<ScreenRegionGrabber> grabber;
    bool stopped;
    {
        std::lock_guard lock(shared_->mutex);
        stopped = shared_->stopRequested;
    }
    // A stop that came first starts no capture.
    if (!stopped) grabber = openGrabber_(area_.pixels, nullptr);

    std::unique_lock lock(shared_->mutex);
    if (!grabber && !shared_->stopRequested) {
        // Reported on the main thread, and only while no stop has been asked for there; a
        // recorder deleted first drops the call.
        QMetaObject::invokeMethod(
            this,
            [this] {
                {
                    std::lock_guard lock(shared_->mutex);
                    if (shared_->stopRequested) return;
                }
                emit startFailed();
            },
            Qt::QueuedConnection);
    }

    // The first frame is drawn whole before the clock starts, so the worker's first
    // sample only redraws the screen like every later one. The worker reads frame_ only
    // after a sample handed over under the lock.
    if (grabber) {
        lock.unlock();
        compositor_->compositeFrame(QImage(), frame_);
        lock.lock();
    }
    const Clock::time_point start = Clock::now();
    QImage copy;
    std::optional<long long> firstFrame;
    long long frame = 0;
    while (grabber && !shared_->stopRequested) {
        if (shared_->changed.wait_until(lock, deadline(start, frame),
                                        [this] { return shared_->stopRequested; }))
            break;
        lock.unlock();
        const Clock::time_point grabStart = Clock::now();
        const QImage image = grabber->grab();
        const Clock::time_point now = Clock::now();
        // Asked after the grab: a pop-up is reported before it reaches the screen, so one
        // that opened during the grab is seen here.
        const bool popupOver = popups_ && popups_->covered(area_.pixels, grabStart);
        lock.lock();
        if (image.isNull()) {
            shared_->streamError = SCREEN_LOST;
            lock.unlock();
            emit streamStopped();
            lock.lock();
            break;
        }
        ++grabbed_;
        if (popupOver) ++leftOut_;
        // The movie starts with its first frame kept.
        if (!firstFrame && !popupOver) firstFrame = frame;
        if (!popupOver && !shared_->workerBusy && !shared_->pending) {
            // The grab's memory is the grabber's: the worker gets its own copy, made in
            // memory of the capture thread's that the idle worker no longer holds.
            lock.unlock();
            copyInto(image, copy);
            lock.lock();
            shared_->pending = Sample{copy, frameTicks(frame - *firstFrame)};
            shared_->changed.notify_all();
        }
        // A deadline less than half a period past is still grabbed, at once, so a thread
        // woken a little late loses no frame; those further past are skipped and their
        // frames dropped.
        const long long next = ((now - start) * FRAMES_PER_SECOND * 2 / std::chrono::seconds(1) + 1) / 2;
        frame = std::max(frame + 1, next);
        deadlines_ = int(frame);
    }
    shared_->captureEnded = true;
    lock.unlock();
    shared_->changed.notify_all();
}

// The sample worker: one frame at a time, then the finish after the last one.
void FramedVideoRecorder::processSamples() {
    pthread_setname_np(pthread_self(), "video-samples");
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        shared_->changed.wait(lock, [this] { return shared_->pending || shared_->captureEnded; });
        if (shared_->pending) {
            std::optional<Sample> sample = std::move(shared_->pending);
            shared_->pending.reset();
            shared_->workerBusy = true;
            lock.unlock();
            append(*sample);
            // Let go of the image before the capture thread may fill its memory again.
            sample.reset();
            lock.lock();
            shared_->workerBusy = false;
            continue;
        }
        // The capture has ended: wait for the stop itself before finishing.
        if (shared_->stopRequested) break;
        shared_->changed.wait(lock, [this] { return shared_->stopRequested; });
    }
    lock.unlock();
    finish();
}

void FramedVideoRecorder::append(const Sample& sample) {
    if (appendFailed_) return;
    if (lastAppendedTicks_ && sample.ticks <= *lastAppendedTicks_) return;
    if (!writer_->isReadyForMore()) return;
    // Only the screen area differs between frames: the rest of frame_ stays as drawn.
    if (!compositor_->recompositeFrame(sample.image, frame_)) return;
    if (writer_->appendChanged(frame_, sample.ticks, compositor_->changingArea())) {
        lastAppendedTicks_ = sample.ticks;
        ++appended_;
    } else {
        appendFailed_ = true;
        firstError_ = writer_->error();
    }
}

void FramedVideoRecorder::finish() {
    std::optional<QString> movie;
    std::optional<QString> error;
    if (lastAppendedTicks_ && !appendFailed_ && writer_->finish()) {
        movie = outputPath_;
    } else {
        // A movie cut short by a failed append, one whose finish failed and one that
        // never got a frame are all failures: no broken file stays.
        if (lastAppendedTicks_ && !appendFailed_) firstError_ = writer_->error();
        writer_.reset();
        QFile::remove(outputPath_);
        std::lock_guard lock(shared_->mutex);
        error = firstError_ ? firstError_ : shared_->streamError;
    }
    Completion completion;
    {
        std::lock_guard lock(shared_->mutex);
        completion = std::move(shared_->completion);
    }
    if (completion) completion(movie, error);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->completed = true;
    }
    shared_->changed.notify_all();
}
