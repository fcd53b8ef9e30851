#pragma once
// One framed recording: the screen area is grabbed in process on the recorder's own
// capture thread at up to 30 frames a second against absolute deadlines, and each frame
// is composed into the phone frame and encoded on one sample worker thread. A frame that
// comes while the worker is still busy is dropped, never queued, and so is one grabbed
// while one of our own pop-ups stood over the area: a recording stopped from the menu
// ends with the last frame before the menu opened.
#include "motion/VideoFrameCompositor.h"
#include "motion/VideoRecorder.h"
#include "style/StyleConfig.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class MovieWriter;
class OwnPopups;
class ScreenRegionGrabber;

class FramedVideoRecorder : public VideoRecorder {
  public:
    static constexpr int FRAMES_PER_SECOND = 30;

    using GrabberFactory =
        std::function<std::unique_ptr<ScreenRegionGrabber>(const QRect& pixels, QString* error)>;
    using WriterFactory =
        std::function<std::unique_ptr<MovieWriter>(const QString& path, const QSize& size, QString* error)>;

    // By default the grabs are MIT-SHM grabs of the X screen and the movie is H.264 MP4.
    // `popups` (none: no pop-up is looked for) outlives the recorder.
    FramedVideoRecorder(const RecordingArea& area, const StyleConfig& style, const QString& outputPath,
                        GrabberFactory openGrabber = {}, WriterFactory createWriter = {},
                        const OwnPopups* popups = nullptr);
    // Stops a recording still running and waits for both threads. Never on the recorder's
    // own threads (inside a completion or callback).
    ~FramedVideoRecorder() override;

    void start() override;
    bool isReady() const override;
    void stop(Completion completion) override;
    bool waitUntilStopped(std::chrono::milliseconds timeout) override;

    // Whole, even movie size; empty for an area refused (not finite, or a side past the
    // limit), which makes the recorder not ready.
    QSize canvasSize() const;
    const QString& outputPath() const { return outputPath_; }

    struct Statistics {
        int deadlines = 0; // frame times passed while capturing
        int grabbed = 0;   // grabs made
        int leftOut = 0;   // grabs made while one of our pop-ups stood over the area
        int appended = 0;  // frames written to the movie
    };
    Statistics statistics() const;

  private:
    struct Sample {
        QImage image;
        qint64 ticks = 0;
    };
    // What the main thread, the capture thread and the worker share.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopRequested = false;
        bool captureEnded = false;
        bool completed = false;
        bool workerBusy = false;
        std::optional<Sample> pending;
        std::optional<QString> streamError;
        Completion completion;
    };

    void capture();
    void processSamples();
    void append(const Sample& sample);
    void finish();

    const RecordingArea area_;
    const StyleConfig style_;
    const QString outputPath_;
    const std::optional<VideoCanvas> canvas_;
    GrabberFactory openGrabber_;
    WriterFactory createWriter_;
    const OwnPopups* const popups_;

    bool ready_ = false;                  // main thread
    std::unique_ptr<MovieWriter> writer_; // set in start(), then only the worker touches it
    std::unique_ptr<VideoFrameCompositor> compositor_;
    const std::unique_ptr<Shared> shared_ = std::make_unique<Shared>();
    std::thread captureThread_;
    std::thread sampleThread_;

    // Worker thread only.
    QImage frame_;
    std::optional<qint64> lastAppendedTicks_;
    bool appendFailed_ = false;
    std::optional<QString> firstError_;

    std::atomic<int> deadlines_{0};
    std::atomic<int> grabbed_{0};
    std::atomic<int> leftOut_{0};
    std::atomic<int> appended_{0};
};

// The recorders of the application's recordings, which leave out our own `popups`.
class FramedVideoRecorderFactory : public VideoRecorderFactory {
  public:
    explicit FramedVideoRecorderFactory(const OwnPopups& popups)
        : popups_(popups) {}
    std::unique_ptr<VideoRecorder> createRecorder(const RecordingArea& area, const StyleConfig& style,
                                                  const QString& moviePath) override {
        return std::make_unique<FramedVideoRecorder>(area, style, moviePath,
                                                     FramedVideoRecorder::GrabberFactory(),
                                                     FramedVideoRecorder::WriterFactory(), &popups_);
    }

  private:
    const OwnPopups& popups_;
};
