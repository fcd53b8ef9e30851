#pragma once
// What the recording controls need of one recording, so that tests can hand them a
// recorder that records nothing.
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct StyleConfig;

// The area under the phone's screen, fixed for a whole recording.
struct RecordingArea {
    QRectF points;     // global points; only the size is read (for the canvas)
    double pixelScale; // X pixels per point on the area's screen
    QRect pixels;      // the same area in X pixels of the root window: what is grabbed
};

class VideoRecorder : public QObject {
    Q_OBJECT
  public:
    // The finished movie's path, or none and the error (none when there is no reason to
    // give, for example when no frame ever arrived).
    using Completion = std::function<void(std::optional<QString> movie, std::optional<QString> error)>;

    ~VideoRecorder() override = default;
    // Main thread, once. Sets up the movie writer at once and, when that worked, starts
    // the screen stream in the background; returns before the stream runs.
    virtual void start() = 0;
    // Settled when start() returns: false means nothing was started and nothing needs
    // stopping.
    virtual bool isReady() const = 0;
    // Main thread, once. Ends the stream and finishes the movie after the last frame
    // already taken; `completion` runs once, on the calling thread when nothing was
    // started, else on the recorder's own thread.
    virtual void stop(Completion completion) = 0;
    // Waits until the completion of stop() has run, at most `timeout`; true when it has.
    virtual bool waitUntilStopped(std::chrono::milliseconds timeout) = 0;

  signals:
    // The screen stream could not be started. On the main thread, never inside start(),
    // at most once, and never once stop() has been called.
    void startFailed();
    // The screen can no longer be read. On the recorder's own thread.
    void streamStopped();
};

// Makes the recorder of each new recording. Main thread.
class VideoRecorderFactory {
  public:
    virtual ~VideoRecorderFactory() = default;
    // A recorder of `area`, framed in `style`, writing the movie to `moviePath`; not
    // started yet.
    virtual std::unique_ptr<VideoRecorder> createRecorder(const RecordingArea& area, const StyleConfig& style,
                                                          const QString& moviePath) = 0;
};
