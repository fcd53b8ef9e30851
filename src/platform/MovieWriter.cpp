#include "platform/MovieWriter.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

QString ffmpegMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// BT.709 limited range in 16.16 fixed point: luma 16..235 from full-range R'G'B', and
// the two chroma channels 16..240 around 128.
constexpr double KR = 0.2126, KB = 0.0722, KG = 1 - KR - KB;
constexpr int fixed(double value) {
    return int(value * 65536 + (value < 0 ? -0.5 : 0.5));
}
constexpr int Y_R = fixed(KR * 219 / 255), Y_G = fixed(KG * 219 / 255), Y_B = fixed(KB * 219 / 255);
constexpr double CHROMA = 224.0 / 255;
constexpr int U_R = fixed(-KR / (2 * (1 - KB)) * CHROMA), U_G = fixed(-KG / (2 * (1 - KB)) * CHROMA),
              U_B = fixed(0.5 * CHROMA);
constexpr int V_R = fixed(0.5 * CHROMA), V_G = fixed(-KG / (2 * (1 - KR)) * CHROMA),
              V_B = fixed(-KB / (2 * (1 - KR)) * CHROMA);

// Converts `area` (even corners) of `frame` (32-bit, memory blue, green, red, alpha) into
// the 4:2:0 planes of `picture`; each chroma sample is that of its 2x2 pixels' mean.
void convertToYuv420(const QImage& frame, const QRect& area, AVFrame* picture) {
    const int left = area.left(), width = area.width();
    for (int y = area.top(); y < area.top() + area.height(); y += 2) {
        const uint8_t* rows[2] = {frame.constScanLine(y) + left * 4, frame.constScanLine(y + 1) + left * 4};
        uint8_t* lumas[2] = {picture->data[0] + qsizetype(y) * picture->linesize[0] + left,
                             picture->data[0] + qsizetype(y + 1) * picture->linesize[0] + left};
        uint8_t* u = picture->data[1] + qsizetype(y / 2) * picture->linesize[1] + left / 2;
        uint8_t* v = picture->data[2] + qsizetype(y / 2) * picture->linesize[2] + left / 2;
        for (int r = 0; r < 2; ++r) {
            const uint8_t* row = rows[r];
            uint8_t* luma = lumas[r];
            for (int x = 0; x < width; ++x)
                luma[x] = uint8_t((Y_R * row[4 * x + 2] + Y_G * row[4 * x + 1] + Y_B * row[4 * x] +
                                   (16 << 16) + (1 << 15)) >> 16);
        }
        for (int x = 0; x < width / 2; ++x) {
            const uint8_t* a = rows[0] + 8 * x;
            const uint8_t* b = rows[1] + 8 * x;
            const int blue = a[0] + a[4] + b[0] + b[4];
            const int green = a[1] + a[5] + b[1] + b[5];
            const int red = a[2] + a[6] + b[2] + b[6];
            // Sums of four: two more bits to shift off.
            u[x] = uint8_t((U_R * red + U_G * green + U_B * blue + (128 << 18) + (1 << 17)) >> 18);
            v[x] = uint8_t((V_R * red + V_G * green + V_B * blue + (128 << 18) + (1 << 17)) >> 18);
        }
    }
}

class H264MovieWriter : public MovieWriter {
  public:
    ~H264MovieWriter() override {
        stopEncoding();
        if (format_ && format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        avcodec_free_context(&encoder_);
        for (Picture& picture : pictures_)
            av_frame_free(&picture.frame);
        av_packet_free(&packet_);
    }

    QString open(const QString& path, const QSize& size) {
        const QByteArray file = QFile::encodeName(path);
        QFile::remove(path);
        if (avformat_alloc_output_context2(&format_, nullptr, "mp4", file.constData()) < 0 || !format_)
            return QStringLiteral("The movie format is not available.");
        packet_ = av_packet_alloc();
        if (!packet_) return QStringLiteral("Out of memory for the movie encoder.");
        if (QString reason = openEncoder(size); !reason.isEmpty()) return reason;

        stream_ = avformat_new_stream(format_, nullptr);
        if (!stream_) return QStringLiteral("Out of memory for the movie file.");
        stream_->time_base = encoder_->time_base;
        avcodec_parameters_from_context(stream_->codecpar, encoder_);
        if (int code = avio_open(&format_->pb, file.constData(), AVIO_FLAG_WRITE); code < 0)
            return QStringLiteral("The movie file cannot be created: %1").arg(ffmpegMessage(code));
        // A fragmented file: the header first, then fragments, each starting at a key
        // frame or a quarter of a second after the one before, and each in the file as
        // soon as it is complete. Everything up to the last fragment plays even when the
        // trailer is never written.
        format_->flush_packets = 1;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        // Between key frames too, a quarter of a second at most: a fragment may begin with
        // a frame that needs the one before, which a player reading from the start has.
        av_dict_set(&options, "frag_duration", "250000", 0); // microseconds
        const int header = avformat_write_header(format_, &options);
        av_dict_free(&options);
        if (header < 0) {
            avio_closep(&format_->pb);
            QFile::remove(path);
            return QStringLiteral("The movie file cannot be written: %1").arg(ffmpegMessage(header));
        }

        for (Picture& picture : pictures_) {
            picture.frame = av_frame_alloc();
            if (!picture.frame) break;
            picture.frame->format = encoder_->pix_fmt;
            picture.frame->width = size.width();
            picture.frame->height = size.height();
            picture.frame->color_primaries = AVCOL_PRI_BT709;
            picture.frame->color_trc = AVCOL_TRC_BT709;
            picture.frame->colorspace = AVCOL_SPC_BT709;
            picture.frame->color_range = AVCOL_RANGE_MPEG;
            if (av_frame_get_buffer(picture.frame, 0) < 0) av_frame_free(&picture.frame);
            if (!picture.frame) break;
            // Black, written now so that the memory is in hand before the first frame.
            const int chromaRows = (size.height() + 1) / 2;
            std::memset(picture.frame->data[0], 16, size_t(picture.frame->linesize[0]) * size.height());
            std::memset(picture.frame->data[1], 128, size_t(picture.frame->linesize[1]) * chromaRows);
            std::memset(picture.frame->data[2], 128, size_t(picture.frame->linesize[2]) * chromaRows);
            picture.stale = QRect(QPoint(0, 0), size);
            free_.push_back(&picture);
        }
        if (free_.size() != pictures_.size()) {
            avio_closep(&format_->pb);
            QFile::remove(path);
            return QStringLiteral("Out of memory for the movie frames.");
        }
        encoderThread_ = std::thread([this] { encode(); });
        return {};
    }

    bool append(const QImage& frame, qint64 ticks) override { return appendChanged(frame, ticks, frame.rect()); }

    bool appendChanged(const QImage& frame, qint64 ticks, const QRect& changed) override {
        if (frame.size() != size_ || frame.depth() != 32)
            return fail(QStringLiteral("A movie frame has the wrong size."));
        const Clock::time_point appendedAt = Clock::now();
        std::unique_lock lock(mutex_);
        changedState_.wait(lock, [this] { return !free_.empty() || !error_.isEmpty(); });
        if (!error_.isEmpty()) return false;
        Picture* picture = free_.back();
        free_.pop_back();
        for (Picture& other : pictures_)
            other.stale |= changed;
        lock.unlock();

        // Only what changed since this picture was last filled is converted; the picture
        // is the writer's own until the encoder has taken it.
        if (int code = av_frame_make_writable(picture->frame); code < 0) {
            lock.lock();
            free_.push_back(picture);
            return failLocked(ffmpegMessage(code));
        }
        const QRect area = evenCover(picture->stale).intersected(frame.rect());
        if (!area.isEmpty()) convertToYuv420(frame, area, picture->frame);
        picture->stale = QRect();
        if (!filledOnce_) {
            // Every picture starts as the first frame, copied rather than converted, so
            // that the first few frames convert only what changed too. None of them has
            // gone to the encoder yet.
            filledOnce_ = true;
            for (Picture& other : pictures_)
                if (&other != picture && av_frame_copy(other.frame, picture->frame) >= 0) other.stale = QRect();
        }
        picture->frame->pts = ticks;
        picture->appended = appendedAt;

        lock.lock();
        queued_.push_back(picture);
        lock.unlock();
        changedState_.notify_all();
        return true;
    }

    bool isReadyForMore() const override {
        std::lock_guard lock(mutex_);
        if (free_.empty() || !error_.isEmpty()) return false;
        // A frame waits for those before it. On a busy machine, where each takes the
        // encoder long, a frame dropped by the source is better than one that waits for
        // seconds and is lost with the process.
        const qsizetype before = queued_.size() + (encoding_ ? 1 : 0);
        return before == 0 || before * encodeTime_ <= QUEUE_WAIT;
    }

    bool finish() override {
        stopEncoding();
        if (!error().isEmpty()) return false;
        if (int code = avcodec_send_frame(encoder_, nullptr); code < 0) return fail(ffmpegMessage(code));
        if (!writePackets()) return false;
        if (int code = av_write_trailer(format_); code < 0) return fail(ffmpegMessage(code));
        if (int code = avio_closep(&format_->pb); code < 0) return fail(ffmpegMessage(code));
        return true;
    }

    QString error() const override {
        std::lock_guard lock(mutex_);
        return error_;
    }

    // A new encoder for frames of `size`. Every encoder of one movie is set up alike, so
    // the stream's headers, written once at the file's start, fit them all.
    QString openEncoder(const QSize& size) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return QStringLiteral("The H.264 encoder is not available.");
        encoder_ = avcodec_alloc_context3(codec);
        if (!encoder_) return QStringLiteral("Out of memory for the movie encoder.");
        size_ = size;
        encoder_->width = size.width();
        encoder_->height = size.height();
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder_->time_base = {1, TICKS_PER_SECOND};
        encoder_->framerate = {30, 1};
        encoder_->color_primaries = AVCOL_PRI_BT709;
        encoder_->color_trc = AVCOL_TRC_BT709;
        encoder_->colorspace = AVCOL_SPC_BT709;
        encoder_->color_range = AVCOL_RANGE_MPEG;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(encoder_->priv_data, "preset", PRESET, 0);
        // The encoder holds no frame: each comes out as soon as it is encoded, however
        // seldom frames come, so what a killed process loses is bounded in time, not in
        // frames. So no B-frames, no look-ahead, threads that share each frame (slices)
        // rather than each take one, and each frame's length taken from the nominal rate
        // rather than from the next frame's time, which would keep it until the next one
        // comes. Without the look-ahead the encoder cannot see which frames later ones
        // lean on (a page that scrolls, then rests); keeping the quantizer steadier from
        // frame to frame makes up for it on screen content. Key frames are the codec's own
        // choice: the fragments, not key frames, bound what a killed process loses.
        av_opt_set(encoder_->priv_data, "x264-params",
                   "bframes=0:rc-lookahead=0:sync-lookahead=0:mbtree=0:sliced-threads=1:threads=3:"
                   "force-cfr=1:qcomp=0.8",
                   0);
        if (int code = avcodec_open2(encoder_, codec, nullptr); code < 0)
            return QStringLiteral("The H.264 encoder cannot start: %1").arg(ffmpegMessage(code));
        return {};
    }

  private:
    static constexpr const char* PRESET = "veryfast";
    using Clock = std::chrono::steady_clock;
    // The longest a frame stays in the writer before its fragment goes to the file,
    // counted from when it was appended, however seldom frames come: only a frame whose
    // conversion and encoding take longer waits longer, and its fragment then goes as soon
    // as it is encoded.
    static constexpr std::chrono::milliseconds FRAGMENT_WAIT{250};
    // Should the encoder ever hold frames back, they are pushed out once no frame has come
    // for this long, never while frames keep coming: pushing out ends the encoder, and the
    // next one starts with a key frame.
    static constexpr std::chrono::milliseconds HOLD_WAIT{400};
    // The longest a frame given to a writer that says it is ready for more is expected to
    // wait for the encoder to finish the frames before it.
    static constexpr std::chrono::milliseconds QUEUE_WAIT{250};

    struct Picture {
        AVFrame* frame = nullptr;
        QRect stale; // canvas pixels that may differ from the newest frame appended
        Clock::time_point appended; // when the frame it holds was appended
    };

    static QRect evenCover(const QRect& rect) {
        if (rect.isEmpty()) return {};
        return QRect(QPoint(rect.left() & ~1, rect.top() & ~1), QPoint(rect.right() | 1, rect.bottom() | 1));
    }

    bool fail(const QString& message) {
        std::lock_guard lock(mutex_);
        return failLocked(message);
    }

    bool failLocked(const QString& message) {
        if (error_.isEmpty()) error_ = message.isEmpty() ? QStringLiteral("The movie could not be written.") : message;
        changedState_.notify_all();
        return false;
    }

    // The writer's own thread: one picture at a time into the encoder, its packets into
    // the file; a fragment cut short once its first frame has been FRAGMENT_WAIT in the
    // writer, and frames the encoder holds pushed out once none has come for HOLD_WAIT.
    // Ends when told to, after every picture queued before.
    void encode() {
        pthread_setname_np(pthread_self(), "movie-encoder");
        bool unflushed = false;             // the file lacks packets written to the muxer
        Clock::time_point unflushedSince;   // when the first of their frames was appended
        std::deque<Clock::time_point> held; // when each frame in the encoder was appended, oldest first
        Clock::time_point lastSent;         // when the newest frame given to the encoder was appended
        auto work = [this] { return !queued_.empty() || ending_; };
        std::unique_lock lock(mutex_);
        for (;;) {
            std::optional<Clock::time_point> wake;
            if (unflushed) wake = unflushedSince + FRAGMENT_WAIT;
            if (!held.empty()) wake = std::min(wake.value_or(lastSent + HOLD_WAIT), lastSent + HOLD_WAIT);
            const bool woken = wake ? changedState_.wait_until(lock, *wake, work) : (changedState_.wait(lock, work), true);
            Picture* picture = nullptr;
            if (woken) {
                if (queued_.empty()) return;
                picture = queued_.front();
                queued_.pop_front();
                encoding_ = true;
            }
            const bool failed = !error_.isEmpty();
            lock.unlock();
            const Clock::time_point taken = Clock::now();
            QString message;
            int written = 0;
            if (!failed && picture) {
                if (int code = avcodec_send_frame(encoder_, picture->frame); code < 0) {
                    message = ffmpegMessage(code);
                } else {
                    held.push_back(picture->appended);
                    lastSent = picture->appended;
                    if (!writePackets(&message, &written) && message.isEmpty())
                        message = QStringLiteral("The movie could not be written.");
                }
            }
            bool pushedOut = false;
            if (!failed && message.isEmpty() && !held.empty() && Clock::now() - lastSent >= HOLD_WAIT) {
                message = pushOutHeldFrames(&written);
                pushedOut = true;
            }
            // Packets come out in the order their frames went in.
            for (; written > 0 && !held.empty(); --written) {
                if (!unflushed) {
                    unflushed = true;
                    unflushedSince = held.front();
                }
                held.pop_front();
            }
            if (!failed && message.isEmpty() && unflushed &&
                (pushedOut || Clock::now() - unflushedSince >= FRAGMENT_WAIT)) {
                // The fragment's last frame is given one frame time; the next fragment then
                // starts at its own first frame's time, not where that one ends.
                if (int code = av_write_frame(format_, nullptr); code < 0)
                    message = QStringLiteral("The movie file cannot be written: %1").arg(ffmpegMessage(code));
                else
                    av_opt_set(format_->priv_data, "movflags", "+frag_discont", 0);
                unflushed = false;
            }
            lock.lock();
            if (!failed && !message.isEmpty()) failLocked(message);
            if (picture) {
                // What a frame takes the encoder lately, the last one weighing a quarter.
                const Clock::duration took = Clock::now() - taken;
                encodeTime_ = encodeTime_ == Clock::duration::zero() ? took : (encodeTime_ * 3 + took) / 4;
                encoding_ = false;
                free_.push_back(picture);
            }
            changedState_.notify_all();
        }
    }

    // On the encoder thread, when no frame has come to push the held ones out: drains the
    // encoder into the file and starts a new one like it, whose first frame is a key
    // frame. Adds the packets written to `written`; the reason, when that fails.
    QString pushOutHeldFrames(int* written) {
        if (int code = avcodec_send_frame(encoder_, nullptr); code < 0) return ffmpegMessage(code);
        QString message;
        if (!writePackets(&message, written))
            return message.isEmpty() ? QStringLiteral("The movie could not be written.") : message;
        avcodec_free_context(&encoder_);
        if (QString reason = openEncoder(size_); !reason.isEmpty()) return reason;
        const AVCodecParameters* stream = stream_->codecpar;
        if (encoder_->extradata_size != stream->extradata_size ||
            std::memcmp(encoder_->extradata, stream->extradata, size_t(stream->extradata_size)) != 0)
            return QStringLiteral("The H.264 encoder cannot go on with the movie.");
        return {};
    }

    void stopEncoding() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changedState_.notify_all();
        if (encoderThread_.joinable()) encoderThread_.join();
    }

    // Moves what the encoder has ready into the file, counting the packets in `written`.
    // On the encoder thread while it runs, then on the finishing one.
    bool writePackets(QString* message = nullptr, int* written = nullptr) {
        for (;;) {
            const int code = avcodec_receive_packet(encoder_, packet_);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            QString reason;
            if (code < 0) {
                reason = ffmpegMessage(code);
            } else {
                // The file takes each frame's length from the next frame's time; the last
                // one, and the last of each fragment, are shown for one frame time.
                packet_->duration = av_rescale_q(1, av_inv_q(encoder_->framerate), encoder_->time_base);
                av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
                packet_->stream_index = stream_->index;
                if (int muxed = av_interleaved_write_frame(format_, packet_); muxed < 0)
                    reason = QStringLiteral("The movie file cannot be written: %1").arg(ffmpegMessage(muxed));
                else if (written)
                    ++*written;
            }
            if (reason.isEmpty()) continue;
            if (message) {
                *message = reason;
                return false;
            }
            return fail(reason);
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    QSize size_;
    // One picture being encoded, one being filled, and room for the encoder's passing
    // stalls (its first frames, a moment without a core) of about two frame times.
    std::array<Picture, 4> pictures_;
    bool filledOnce_ = false;            // appending thread only

    mutable std::mutex mutex_;
    std::condition_variable changedState_;
    std::vector<Picture*> free_;
    std::deque<Picture*> queued_;
    bool ending_ = false;
    bool encoding_ = false;          // the encoder thread has a picture in hand
    Clock::duration encodeTime_{};   // what a picture takes it, lately
    QString error_;
    std::thread encoderThread_;
};

} // namespace

std::unique_ptr<MovieWriter> createMovieWriter(const QString& path, const QSize& size, QString* error) {
    // FFmpeg would otherwise write its statistics and complaints on the terminal; every
    // failure reaches the user through our own messages.
    av_log_set_level(AV_LOG_FATAL);
    auto writer = std::make_unique<H264MovieWriter>();
    if (const QString reason = writer->open(path, size); !reason.isEmpty()) {
        if (error) *error = reason;
        return nullptr;
    }
    return writer;
}
