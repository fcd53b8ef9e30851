#include "platform/MovieWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

QString ffmpegMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

class H264MovieWriter : public MovieWriter {
  public:
    ~H264MovieWriter() override {
        if (format_ && format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        avcodec_free_context(&encoder_);
        av_frame_free(&picture_);
        av_packet_free(&packet_);
        sws_freeContext(converter_);
    }

    QString open(const QString& path, const QSize& size) {
        const QByteArray file = QFile::encodeName(path);
        QFile::remove(path);
        if (avformat_alloc_output_context2(&format_, nullptr, "mp4", file.constData()) < 0 || !format_)
            return QStringLiteral("The movie format is not available.");
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return QStringLiteral("The H.264 encoder is not available.");
        encoder_ = avcodec_alloc_context3(codec);
        picture_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!encoder_ || !picture_ || !packet_) return QStringLiteral("Out of memory for the movie encoder.");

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
        if (int code = avcodec_open2(encoder_, codec, nullptr); code < 0)
            return QStringLiteral("The H.264 encoder cannot start: %1").arg(ffmpegMessage(code));

        stream_ = avformat_new_stream(format_, nullptr);
        if (!stream_) return QStringLiteral("Out of memory for the movie file.");
        stream_->time_base = encoder_->time_base;
        avcodec_parameters_from_context(stream_->codecpar, encoder_);
        if (int code = avio_open(&format_->pb, file.constData(), AVIO_FLAG_WRITE); code < 0)
            return QStringLiteral("The movie file cannot be created: %1").arg(ffmpegMessage(code));
        if (int code = avformat_write_header(format_, nullptr); code < 0) {
            avio_closep(&format_->pb);
            QFile::remove(path);
            return QStringLiteral("The movie file cannot be written: %1").arg(ffmpegMessage(code));
        }

        picture_->format = encoder_->pix_fmt;
        picture_->width = size.width();
        picture_->height = size.height();
        picture_->color_primaries = AVCOL_PRI_BT709;
        picture_->color_trc = AVCOL_TRC_BT709;
        picture_->colorspace = AVCOL_SPC_BT709;
        picture_->color_range = AVCOL_RANGE_MPEG;
        converter_ = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                                    AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (!converter_ || av_frame_get_buffer(picture_, 0) < 0) {
            avio_closep(&format_->pb);
            QFile::remove(path);
            return QStringLiteral("Out of memory for the movie frames.");
        }
        // Full-range RGB in, BT.709 limited-range YUV out.
        sws_setColorspaceDetails(converter_, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        return {};
    }

    bool append(const QImage& frame, qint64 ticks) override {
        if (!error_.isEmpty()) return false;
        if (frame.size() != QSize(encoder_->width, encoder_->height) || frame.depth() != 32)
            return fail(QStringLiteral("A movie frame has the wrong size."));
        if (int code = av_frame_make_writable(picture_); code < 0) return fail(ffmpegMessage(code));
        const uint8_t* source[1] = {frame.constBits()};
        const int sourceStride[1] = {int(frame.bytesPerLine())};
        sws_scale(converter_, source, sourceStride, 0, frame.height(), picture_->data, picture_->linesize);
        picture_->pts = ticks;
        if (int code = avcodec_send_frame(encoder_, picture_); code < 0) return fail(ffmpegMessage(code));
        return writePackets();
    }

    bool finish() override {
        if (!error_.isEmpty()) return false;
        if (int code = avcodec_send_frame(encoder_, nullptr); code < 0) return fail(ffmpegMessage(code));
        if (!writePackets()) return false;
        if (int code = av_write_trailer(format_); code < 0) return fail(ffmpegMessage(code));
        if (int code = avio_closep(&format_->pb); code < 0) return fail(ffmpegMessage(code));
        return true;
    }

    QString error() const override { return error_; }

  private:
    static constexpr const char* PRESET = "veryfast";

    bool fail(const QString& message) {
        if (error_.isEmpty()) error_ = message.isEmpty() ? QStringLiteral("The movie could not be written.") : message;
        return false;
    }

    bool writePackets() {
        for (;;) {
            const int code = avcodec_receive_packet(encoder_, packet_);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return fail(ffmpegMessage(code));
            av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (int written = av_interleaved_write_frame(format_, packet_); written < 0)
                return fail(QStringLiteral("The movie file cannot be written: %1").arg(ffmpegMessage(written)));
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* converter_ = nullptr;
    QString error_;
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
