#include "platform/MovieFrameReader.h"

#include "platform/BorrowedThreads.h"
#include "platform/ImageFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <set>

#include <sys/mman.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Errors in a row after which a decoder is taken to give nothing more.
constexpr int MAX_ERRORS_IN_A_ROW = 64;

class FFmpegFrameReader : public MovieFrameReader {
  public:
    using MovieFrameReader::framesAt;

    ~FFmpegFrameReader() override {
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
        av_frame_free(&current_);
        av_frame_free(&next_);
        av_frame_free(&held_);
        av_packet_free(&packet_);
    }

    std::optional<MovieFrameReader::OpenError> open(const QString& path, std::function<bool()> stopped) {
        stopped_ = std::move(stopped);
        // FFmpeg's own open of a FIFO would wait for a writer.
        if (!openRegularFile(path)) return OpenError::unreadable;
        format_ = avformat_alloc_context();
        if (!format_) return OpenError::unreadable;
        // Every read, and the wait in it, asks whether to go on.
        if (stopped_) format_->interrupt_callback = {&FFmpegFrameReader::interrupted, this};
        const QByteArray file = QFile::encodeName(path);
        if (avformat_open_input(&format_, file.constData(), nullptr, nullptr) < 0) return OpenError::unreadable;
        if (avformat_find_stream_info(format_, nullptr) < 0) return OpenError::unreadable;
        const AVCodec* codec = nullptr;
        streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (streamIndex_ < 0 || !codec) return OpenError::noVideoTrack;
        stream_ = format_->streams[streamIndex_];
        decoder_ = avcodec_alloc_context3(codec);
        current_ = av_frame_alloc();
        next_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!decoder_ || !current_ || !next_ || !packet_) return OpenError::unreadable;
        avcodec_parameters_to_context(decoder_, stream_->codecpar);
        decoder_->thread_count = 0;
        // A frame the decoder could only patch up (its damaged blocks filled from another
        // frame, or resting on a frame it never had) is not the picture that was recorded:
        // it is held back where the decoder can tell, and marked where it is given out.
        decoder_->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
        decoder_->flags2 &= ~AV_CODEC_FLAG2_SHOW_ALL;
        if (avcodec_open2(decoder_, codec, nullptr) < 0) return OpenError::unreadable;
        return std::nullopt;
    }

    double duration() const override {
        if (stream_->duration > 0 && stream_->duration != AV_NOPTS_VALUE)
            return double(stream_->duration) * av_q2d(stream_->time_base);
        if (format_->duration != AV_NOPTS_VALUE) return double(format_->duration) / AV_TIME_BASE;
        return std::numeric_limits<double>::quiet_NaN();
    }

    std::vector<QImage> framesAt(const SampleTimes& times, size_t limit, QThreadPool* pool) override {
        // Decoding is forward and serial (the decoder has threads of its own); each picture
        // picked is turned into an image on helper threads meanwhile, and let go of then,
        // so the decoder's own pictures are reused. Pictures the helpers have not taken up
        // are converted here, so this thread alone does it all when none could start.
        std::vector<QImage> frames;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<size_t, AVFrame*>> waiting;
        bool decodingEnded = false;
        // Converts the first waiting picture, with `lock` held on entry and on return.
        auto convertOne = [&](std::unique_lock<std::mutex>& lock) {
            auto [index, picture] = waiting.front();
            waiting.pop_front();
            lock.unlock();
            QImage image = toImage(picture);
            av_frame_free(&picture);
            lock.lock();
            frames[index] = std::move(image);
        };
        auto convert = [&] {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [&] { return !waiting.empty() || decodingEnded; });
                if (waiting.empty()) return;
                convertOne(lock);
            }
        };
        const int helpersWanted = pool ? std::max(1, pool->maxThreadCount() - 1) : 0;
        BorrowedThreads helpers;

        std::vector<size_t> shownAt; // per time shown: the index of the frame that holds its picture
        // The frame shown now and the next one, each decoded (into current_ and next_) or
        // failed.
        std::optional<Shown> current = nextShown(current_);
        std::optional<Shown> next = current ? nextShown(next_) : std::nullopt;
        bool picked = false;   // current_ is already on its way to an image
        bool poolBusy = false; // a helper could not start: no more are asked for
        for (size_t k = 0; current && shownAt.size() < limit && !isStopped(); ++k) {
            const std::optional<MediaTime> t = times(k);
            if (!t) break;
            while (next && startsAtOrBefore(next->start, *t)) {
                if (!next->failed) std::swap(current_, next_);
                current = next;
                next = nextShown(next_);
                picked = false;
            }
            // Past the last frame no frame is shown, however long the file says the movie is.
            if (!next && (current->failed || !showsAt(*current, *t))) break;
            if (current->failed) {
                // The samples before the next frame's start all fall on this failed one.
                k = firstSampleFrom(times, k, next->start) - 1;
                continue;
            }
            if (picked) {
                shownAt.push_back(shownAt.back());
                continue;
            }
            AVFrame* picture = av_frame_clone(current_);
            if (!picture) break;
            if (!poolBusy && helpers.started() < helpersWanted) poolBusy = !helpers.tryStart(pool, convert);
            std::unique_lock lock(mutex);
            frames.emplace_back();
            shownAt.push_back(frames.size() - 1);
            waiting.emplace_back(frames.size() - 1, picture);
            // Few pictures wait, one per helper: the rest of the decoder's memory stays in
            // use. Beyond that this thread converts instead of waiting.
            while (waiting.size() > size_t(helpers.started()))
                convertOne(lock);
            lock.unlock();
            changed.notify_all();
            picked = true;
        }
        {
            std::unique_lock lock(mutex);
            decodingEnded = true;
            changed.notify_all();
            while (!waiting.empty())
                convertOne(lock);
        }
        helpers.wait();

        // A picture shown at several times is one image; the list ends before the first
        // picture that could not be converted.
        std::vector<QImage> shown;
        shown.reserve(shownAt.size());
        for (size_t index : shownAt) {
            if (frames[index].isNull()) break;
            shown.push_back(frames[index]);
        }
        return shown;
    }

  private:
    // One frame of the movie in showing order: decoded, or failed.
    struct Shown {
        int64_t start; // in the stream's time base; AV_NOPTS_VALUE when unknown
        bool failed;
        int64_t length; // in the stream's time base; 0 when unknown
        bool key = false;
    };

    static int interrupted(void* reader) {
        return static_cast<FFmpegFrameReader*>(reader)->isStopped() ? 1 : 0;
    }
    bool isStopped() const { return stopped_ && stopped_(); }

    // Whether a frame starting at `pts` starts at or before `t`, both counted from the
    // movie's start, in exact rational arithmetic.
    bool startsAtOrBefore(int64_t pts, const MediaTime& t) const {
        if (pts == AV_NOPTS_VALUE) return t.value >= 0;
        const int64_t start = stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time;
        return av_compare_ts(pts - start, stream_->time_base, t.value, AVRational{1, t.timescale}) <= 0;
    }

    // Whether the last frame is still shown at `t` (at or after its start): before its
    // own end, or at any time when its length is not known.
    bool showsAt(const Shown& last, const MediaTime& t) const {
        if (last.start == AV_NOPTS_VALUE || last.length <= 0) return true;
        if (last.start > std::numeric_limits<int64_t>::max() - last.length) return true;
        return !startsAtOrBefore(last.start + last.length, t);
    }

    // The first sample after `k` at or after `start` (or past the last sample), found in
    // a number of steps that grows with the logarithm of the distance: a damaged file may
    // put a frame's start any distance away. The sample times ascend.
    size_t firstSampleFrom(const SampleTimes& times, size_t k, int64_t start) const {
        auto reached = [&](size_t j) {
            const std::optional<MediaTime> t = times(j);
            return !t || startsAtOrBefore(start, *t);
        };
        size_t below = k; // not reached
        size_t step = 1;
        size_t above = k + step;
        while (!reached(above)) {
            below = above;
            if (step > std::numeric_limits<size_t>::max() / 4) return std::numeric_limits<size_t>::max();
            step *= 2;
            above = below + step;
        }
        while (above - below > 1) {
            const size_t middle = below + (above - below) / 2;
            (reached(middle) ? above : below) = middle;
        }
        return above;
    }

    // The next frame in showing order, decoded into `frame` unless it failed; none at the
    // end. A packet that has not come out of the decoder as a frame by the time a later
    // frame does has failed: a decoder on several threads reports a damaged packet only
    // some packets later, and the frames it drops for resting on a damaged one it does
    // not report at all, so failed frames are known by their times.
    //
    // A frame is made from those before it back to the last key frame: after one that
    // failed, the decoder makes the next ones from a wrong picture (the one it patched
    // up, or an older one) and does not say so, so they fail too, up to a whole key frame.
    std::optional<Shown> nextShown(AVFrame* frame) {
        std::optional<Shown> shown = nextInOrder(frame);
        if (!shown) return shown;
        // A frame whose length the file does not give (our own movies give none) is taken
        // to last as long as the one before it.
        if (shown->length <= 0 && shown->start != AV_NOPTS_VALUE && lastStart_ != AV_NOPTS_VALUE &&
            shown->start > lastStart_)
            shown->length = shown->start - lastStart_;
        if (shown->start != AV_NOPTS_VALUE) lastStart_ = shown->start;
        if (shown->key && !shown->failed) restingOnFailed_ = false;
        if (shown->failed)
            restingOnFailed_ = true;
        else if (restingOnFailed_)
            shown->failed = true;
        return shown;
    }

    std::optional<Shown> nextInOrder(AVFrame* frame) {
        if (!lost_.empty()) {
            const int64_t start = lost_.front();
            lost_.pop_front();
            return Shown{start, true, 0};
        }
        if (held_) {
            av_frame_unref(frame);
            av_frame_move_ref(frame, held_);
            av_frame_free(&held_);
            return heldShown_;
        }
        if (!decodeInto(frame)) {
            if (isStopped()) return std::nullopt;
            // What went in and never came out failed, after the last frame.
            lost_.assign(pending_.begin(), pending_.end());
            pending_.clear();
            if (lost_.empty()) return std::nullopt;
            return nextInOrder(frame);
        }
        const int64_t start = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        const bool patched = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
        const Shown shown{start, patched, std::max<int64_t>(0, frame->pkt_duration), frame->key_frame != 0};
        if (start != AV_NOPTS_VALUE) {
            lost_.assign(pending_.begin(), pending_.lower_bound(start));
            pending_.erase(pending_.begin(), pending_.upper_bound(start));
        }
        if (lost_.empty()) return shown;
        // The frame waits until the failed ones before it are taken.
        held_ = av_frame_alloc();
        if (!held_) return std::nullopt;
        av_frame_move_ref(held_, frame);
        heldShown_ = shown;
        return nextInOrder(frame);
    }

    // The next decoded frame of the video stream; false at the end. A packet the decoder
    // refuses is passed over.
    bool decodeInto(AVFrame* frame) {
        int errorsInARow = 0;
        for (;;) {
            if (isStopped()) return false;
            const int received = avcodec_receive_frame(decoder_, frame);
            if (received == 0) return true;
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN)) {
                // A frame that failed on another thread; a decoder that only fails gives
                // nothing more.
                if (++errorsInARow > MAX_ERRORS_IN_A_ROW) return false;
                continue;
            }
            if (draining_) return false;
            int read = av_read_frame(format_, packet_);
            while (read >= 0 && packet_->stream_index != streamIndex_) {
                av_packet_unref(packet_);
                read = av_read_frame(format_, packet_);
            }
            if (read < 0) {
                draining_ = true;
                avcodec_send_packet(decoder_, nullptr);
                continue;
            }
            // A packet the container marks as not shown (before an edit list's start) is
            // decoded but never comes out.
            if (packet_->pts != AV_NOPTS_VALUE && !(packet_->flags & AV_PKT_FLAG_DISCARD))
                pending_.insert(packet_->pts);
            const int sent = avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
            if (sent >= 0)
                errorsInARow = 0;
            else if (++errorsInARow > MAX_ERRORS_IN_A_ROW)
                return false;
        }
    }

    // Safe on several threads at once, one frame each.
    static QImage toImage(const AVFrame* frame) {
        // Rows of whole 64-byte blocks and one spare row: room for swscale's vector code,
        // which may write a little past a row's end.
        const int stride = (frame->width * 4 + 63) / 64 * 64;
        // Whole huge pages where the kernel has them: one page fault for every 2 MiB
        // instead of one for every 4 KiB, which is most of the cost of a fresh image.
        constexpr size_t HUGE_PAGE = size_t(2) << 20;
        const size_t size = (size_t(stride) * (frame->height + 1) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        auto* bytes = static_cast<uchar*>(std::aligned_alloc(HUGE_PAGE, size));
        if (!bytes) return {};
        madvise(bytes, size, MADV_HUGEPAGE);
        QImage image(bytes, frame->width, frame->height, stride, QImage::Format_RGBA8888, std::free, bytes);
        const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG ||
                               frame->format == AV_PIX_FMT_YUVJ420P;
        const bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
        if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) {
            convertYuv420(frame, bt709, fullRange, bytes, stride);
            return image;
        }
        SwsContext* converter =
            sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                           AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!converter) return {};
        sws_setColorspaceDetails(converter, sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT),
                                 fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        uint8_t* target[1] = {bytes};
        const int targetStride[1] = {stride};
        sws_scale(converter, frame->data, frame->linesize, 0, frame->height, target, targetStride);
        sws_freeContext(converter);
        return image;
    }

    // 8-bit 4:2:0 to opaque RGBA, each chroma sample spread over its 2x2 pixels, in
    // 16.16 fixed point.
    static void convertYuv420(const AVFrame* frame, bool bt709, bool fullRange, uchar* target, int stride) {
        const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
        const double lumaScale = fullRange ? 1.0 : 255.0 / 219, chromaScale = fullRange ? 1.0 : 255.0 / 224;
        const int black = fullRange ? 0 : 16;
        auto fixed = [](double value) { return int(std::lround(value * 65536)); };
        const int y1 = fixed(lumaScale);
        const int rv = fixed(2 * (1 - kr) * chromaScale);
        const int gu = fixed(-2 * kb * (1 - kb) / kg * chromaScale);
        const int gv = fixed(-2 * kr * (1 - kr) / kg * chromaScale);
        const int bu = fixed(2 * (1 - kb) * chromaScale);
        auto clamp = [](int value) {
            const int rounded = (value + (1 << 15)) >> 16;
            return uchar(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
        };
        for (int y = 0; y < frame->height; ++y) {
            const uint8_t* luma = frame->data[0] + qsizetype(y) * frame->linesize[0];
            const uint8_t* u = frame->data[1] + qsizetype(y / 2) * frame->linesize[1];
            const uint8_t* v = frame->data[2] + qsizetype(y / 2) * frame->linesize[2];
            uchar* out = target + qsizetype(y) * stride;
            // Two pixels for each chroma sample; an odd last column has its own.
            for (int x = 0; x < (frame->width + 1) / 2; ++x) {
                const int cb = u[x] - 128, cr = v[x] - 128;
                const int red = rv * cr, green = gu * cb + gv * cr, blue = bu * cb;
                for (int i = 0; i < 2 && 2 * x + i < frame->width; ++i) {
                    const int l = (luma[2 * x + i] - black) * y1;
                    uchar* pixel = out + 8 * x + 4 * i;
                    pixel[0] = clamp(l + red);
                    pixel[1] = clamp(l + green);
                    pixel[2] = clamp(l + blue);
                    pixel[3] = 255;
                }
            }
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    AVFrame* current_ = nullptr;
    AVFrame* next_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool draining_ = false;
    // Start times of packets sent to the decoder that have not come out as frames yet.
    std::set<int64_t> pending_;
    // Start times of frames found failed and not yet taken, ascending.
    std::deque<int64_t> lost_;
    // A decoded frame that comes after frames found failed along with it.
    AVFrame* held_ = nullptr;
    Shown heldShown_{};
    int64_t lastStart_ = AV_NOPTS_VALUE; // of the frame given out last
    // A frame has failed since the last whole key frame.
    bool restingOnFailed_ = false;
    std::function<bool()> stopped_;
};

} // namespace

std::vector<QImage> MovieFrameReader::framesAt(const std::vector<MediaTime>& times, QThreadPool* pool) {
    return framesAt([&times](size_t k) { return k < times.size() ? std::optional(times[k]) : std::nullopt; },
                    times.size(), pool);
}

std::vector<QImage> MovieFrameReader::framesAt(const std::vector<double>& seconds, QThreadPool* pool) {
    std::vector<MediaTime> times;
    times.reserve(seconds.size());
    for (double t : seconds)
        times.push_back({std::llround(t * 1e6), 1'000'000});
    return framesAt(times, pool);
}

std::unique_ptr<MovieFrameReader>
openMovieFrameReader(const QString& path, MovieFrameReader::OpenError* error, std::function<bool()> stopped) {
    av_log_set_level(AV_LOG_FATAL);
    auto reader = std::make_unique<FFmpegFrameReader>();
    if (const auto failure = reader->open(path, std::move(stopped))) {
        if (error) *error = *failure;
        return nullptr;
    }
    return reader;
}

std::optional<MovieFacts> readMovieFacts(const QString& path) {
    if (!openRegularFile(path)) return std::nullopt;
    AVFormatContext* format = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (avformat_open_input(&format, file.constData(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<MovieFacts> facts;
    const int index = avformat_find_stream_info(format, nullptr) < 0
                          ? -1
                          : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        const AVCodecParameters* parameters = stream->codecpar;
        facts.emplace();
        facts->codec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
        facts->container = QString::fromUtf8(format->iformat->name);
        facts->width = parameters->width;
        facts->height = parameters->height;
        facts->bt709 = parameters->color_primaries == AVCOL_PRI_BT709 && parameters->color_trc == AVCOL_TRC_BT709 &&
                       parameters->color_space == AVCOL_SPC_BT709;
        const double start = stream->start_time == AV_NOPTS_VALUE ? 0 : double(stream->start_time);
        AVPacket* packet = av_packet_alloc();
        while (packet && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE)
                facts->frameTimes.push_back((double(packet->pts) - start) * av_q2d(stream->time_base));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        std::sort(facts->frameTimes.begin(), facts->frameTimes.end());
    }
    avformat_close_input(&format);
    return facts;
}
