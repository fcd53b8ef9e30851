#pragma once
// Writing a movie: H.264 video in a fragmented MP4 file, one frame at a time, no sound.
// Frames are tagged BT.709 (colour primaries, transfer and matrix), limited range. The
// encoder holds no frame back, whatever the rate frames come at; the file is cut into
// fragments at each key frame, every quarter of a second of movie and whenever a frame
// has been a quarter of a second in the writer, and each goes to the file whole. So a
// writer whose process dies leaves a movie that plays up to the frames it was given less
// than a second before, as long as the encoder keeps up.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class MovieWriter {
  public:
    // The unit of frame times.
    static constexpr int TICKS_PER_SECOND = 90000;

    virtual ~MovieWriter() = default;
    // Encodes `frame` (ARGB32 premultiplied, opaque, of the movie's size) shown from
    // `ticks` on; each frame's time must be later than the one before. False once the
    // encoder or the file has failed; error() then says why and no later frame is taken.
    virtual bool append(const QImage& frame, qint64 ticks) = 0;
    // Like append(), for a frame that differs from the frame appended before it only
    // inside `changed`: the writer may read only that part.
    virtual bool appendChanged(const QImage& frame, qint64 ticks, const QRect& changed) {
        Q_UNUSED(changed);
        return append(frame, ticks);
    }
    // False while the encoder still holds as many frames as it takes, or while a frame
    // given now would wait long for the encoder to finish those before it (a busy
    // machine): a live source drops its frame then rather than wait. An append made
    // anyway waits for room.
    virtual bool isReadyForMore() const { return true; }
    // Writes out what the encoder still holds and closes the file. False when that fails.
    virtual bool finish() = 0;
    virtual QString error() const = 0;
};

// A writer of `size` (both sides even) into a new file at `path`, replacing a file of
// that name, with libx264 at a preset fast enough to keep up with a live screen at
// 30 frames a second. Frames are converted on the appending thread and encoded on the
// writer's own, so a live source can make its next frame meanwhile; an encoder failure
// is reported by the next append or by finish(). None, with the reason in `error`, when the encoder or the file
// cannot be set up; no file is then left.
std::unique_ptr<MovieWriter> createMovieWriter(const QString& path, const QSize& size, QString* error = nullptr);
