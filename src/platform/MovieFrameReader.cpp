#include "platform/MovieFrameReader.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

class FFmpegFrameReader : public MovieFrameReader {
  public:
    ~FFmpegFrameReader() override {
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
        av_frame_free(&current_);
        av_frame_free(&next_);
        av_packet_free(&packet_);
        sws_freeContext(converter_);
    }

    std::optional<MovieFrameReader::OpenError> open(const QString& path) {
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
        if (avcodec_open2(decoder_, codec, nullptr) < 0) return OpenError::unreadable;
        return std::nullopt;
    }

    double duration() const override {
        if (stream_->duration > 0 && stream_->duration != AV_NOPTS_VALUE)
            return double(stream_->duration) * av_q2d(stream_->time_base);
        if (format_->duration != AV_NOPTS_VALUE) return double(format_->duration) / AV_TIME_BASE;
        return std::numeric_limits<double>::quiet_NaN();
    }

    std::vector<QImage> framesAt(const std::vector<double>& times) override {
        std::vector<QImage> frames;
        bool haveCurrent = decodeInto(current_);
        if (!haveCurrent) return frames;
        bool haveNext = decodeInto(next_);
        for (double t : times) {
            while (haveNext && seconds(next_) <= t) {
                std::swap(current_, next_);
                haveNext = decodeInto(next_);
            }
            QImage image = toImage(current_);
            if (image.isNull()) break;
            frames.push_back(std::move(image));
        }
        return frames;
    }

  private:
    double seconds(const AVFrame* frame) const {
        const int64_t pts = frame->best_effort_timestamp;
        const double start = stream_->start_time == AV_NOPTS_VALUE ? 0 : double(stream_->start_time);
        return pts == AV_NOPTS_VALUE ? 0 : (double(pts) - start) * av_q2d(stream_->time_base);
    }

    // The next decoded frame of the video stream; false at the end or on an error.
    bool decodeInto(AVFrame* frame) {
        for (;;) {
            const int received = avcodec_receive_frame(decoder_, frame);
            if (received == 0) return true;
            if (received != AVERROR(EAGAIN)) return false;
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
            const int sent = avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
        }
    }

    QImage toImage(const AVFrame* frame) {
        converter_ = sws_getCachedContext(converter_, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr,
                                          nullptr, nullptr);
        if (!converter_) return {};
        const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
        const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        sws_setColorspaceDetails(converter_, sws_getCoefficients(matrix), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        // swscale's vector code may write a little past a row's end: rows of whole
        // 64-byte blocks and one spare row keep that inside the buffer.
        const int stride = (frame->width * 4 + 63) / 64 * 64;
        auto* bytes = static_cast<uchar*>(av_malloc(size_t(stride) * (frame->height + 1)));
        if (!bytes) return {};
        QImage image(bytes, frame->width, frame->height, stride, QImage::Format_RGBA8888, av_free, bytes);
        uint8_t* target[1] = {bytes};
        const int targetStride[1] = {stride};
        sws_scale(converter_, frame->data, frame->linesize, 0, frame->height, target, targetStride);
        return image;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    AVFrame* current_ = nullptr;
    AVFrame* next_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* converter_ = nullptr;
    bool draining_ = false;
};

} // namespace

std::unique_ptr<MovieFrameReader> openMovieFrameReader(const QString& path, MovieFrameReader::OpenError* error) {
    av_log_set_level(AV_LOG_FATAL);
    auto reader = std::make_unique<FFmpegFrameReader>();
    if (const auto failure = reader->open(path)) {
        if (error) *error = *failure;
        return nullptr;
    }
    return reader;
}

std::optional<MovieFacts> readMovieFacts(const QString& path) {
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
