#pragma once
// Reading the frames of a movie file (any format FFmpeg reads), forward only.
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

// A movie time as a whole number of 1/timescale seconds, so that it meets the movie's own
// frame times exactly rather than a rounding short of them.
struct MediaTime {
    qint64 value = 0;
    int timescale = 1;
};

class MovieFrameReader {
  public:
    enum class OpenError { unreadable, noVideoTrack };

    // Gives the movie time of sample k, or none past the last sample.
    using SampleTimes = std::function<std::optional<MediaTime>(size_t k)>;

    virtual ~MovieFrameReader() = default;
    // The movie's length in seconds; NaN when the file does not say.
    virtual double duration() const = 0;
    // The pictures shown at the sample times (ascending), each opaque Format_RGBA8888 at
    // the movie's pixel size, found by decoding the movie forward once: the frame shown at
    // t is the last one that starts at or before t, compared exactly, or the first frame
    // for a t before it. A time whose frame cannot be decoded (damaged, resting on a
    // damaged one that the decoder drops, or patched up by the decoder where it was
    // damaged) gives no picture and is passed over. The sampling ends after `limit`
    // pictures, at the end of the stream (past the last frame's own length or, where the
    // file gives none, the time since the frame before; whatever length the file states
    // for the movie), and when the reader is told to stop; samples that all fall
    // on one failed frame are passed over at once, however many the frame's times span.
    // Pictures are converted on the threads of `pool` free at the start besides the
    // calling one (none: on the calling thread alone).
    virtual std::vector<QImage> framesAt(const SampleTimes& times, size_t limit,
                                         QThreadPool* pool = nullptr) = 0;
    // The same for a list of times, or of times in seconds taken to the nearest
    // microsecond, without a limit.
    std::vector<QImage> framesAt(const std::vector<MediaTime>& times, QThreadPool* pool = nullptr);
    std::vector<QImage> framesAt(const std::vector<double>& seconds, QThreadPool* pool = nullptr);
};

// The reader of the movie at `path`, or why there is none. Once `stopped` answers true
// (asked from the reading thread, often) the open, and later the reading, end early:
// framesAt() then gives what it has.
std::unique_ptr<MovieFrameReader> openMovieFrameReader(const QString& path,
                                                       MovieFrameReader::OpenError* error = nullptr,
                                                       std::function<bool()> stopped = {});

// What a movie file holds, as its container and first video track say.
struct MovieFacts {
    QString codec;                   // FFmpeg's short name, e.g. "h264"
    QString container;               // e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    int width = 0;
    int height = 0;
    bool bt709 = false;              // primaries, transfer and matrix all BT.709
    std::vector<double> frameTimes;  // seconds from the track's start, in presentation order
};
std::optional<MovieFacts> readMovieFacts(const QString& path);
