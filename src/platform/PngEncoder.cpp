#include "platform/PngEncoder.h"

#include "platform/ImageWorkers.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int MIN_ROWS_PER_STRIPE = 128;
constexpr int MAX_STRIPES = 16;

// The RGBA bytes of an ARGB32 pixel word as one word in memory order.
inline quint32 rgbaBytes(QRgb pixel) {
    return qToBigEndian<quint32>((pixel << 8) | (pixel >> 24));
}

// One premultiplied ARGB32 row as straight RGBA bytes. Opaque and fully transparent
// pixels only change byte order, so one plain pass handles them; the few translucent
// ones (antialiased edges, the shadow) are divided out after.
void unpremultiplyRow(const QRgb* in, uchar* out, int width) {
    quint32* words = reinterpret_cast<quint32*>(out);
    for (int x = 0; x < width; ++x)
        words[x] = rgbaBytes(in[x]);
    for (int x = 0; x < width; ++x) {
        const uint alpha = qAlpha(in[x]);
        if (alpha != 0 && alpha != 255) words[x] = rgbaBytes(qUnpremultiply(in[x]));
    }
}

// One opaque ARGB32 row as RGB bytes; false when a pixel of it is not opaque after all.
bool rgbRow(const QRgb* in, uchar* out, int width) {
    QRgb all = 0xffffffffu;
    for (int x = 0; x < width; ++x) {
        out[3 * x] = uchar(qRed(in[x]));
        out[3 * x + 1] = uchar(qGreen(in[x]));
        out[3 * x + 2] = uchar(qBlue(in[x]));
        all &= in[x];
    }
    return qAlpha(all) == 255;
}

// Whether every pixel of an ARGB32 premultiplied image has alpha 255. A transparent
// canvas is told at its first pixel; an opaque one costs one read of its memory.
bool everyPixelOpaque(const QImage& image) {
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb all = 0xffffffffu;
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if (qAlpha(all) != 255) return false;
    }
    return true;
}

} // namespace

QByteArray encodePng(const QImage& image) {
    return encodePng(image, imageWorkers());
}

namespace {

// `count` stripes of nearly equal height, fewer where they would be thin.
std::vector<int> evenStripeEnds(int height, int count) {
    count = std::clamp(std::min(count, height / MIN_ROWS_PER_STRIPE), 1, MAX_STRIPES);
    std::vector<int> ends(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ends[size_t(i)] = int(qint64(height) * (i + 1) / count);
    return ends;
}

} // namespace

PngStripeEncoder::PngStripeEncoder(const QImage& canvas, bool opaque, int stripeCount, bool stripesAlone)
    : PngStripeEncoder(canvas, opaque, evenStripeEnds(canvas.height(), stripeCount), stripesAlone) {}

PngStripeEncoder::PngStripeEncoder(const QImage& canvas, bool opaque, const std::vector<int>& stripeEnds,
                                   bool stripesAlone)
    : canvas_(canvas)
    , opaque_(opaque)
    , alone_(stripesAlone) {
    stripes_.resize(stripeEnds.size());
    int first = 0;
    for (size_t i = 0; i < stripeEnds.size(); ++i) {
        Stripe& stripe = stripes_[i];
        stripe.firstRow = first;
        stripe.rowCount = stripeEnds[i] - first;
        stripe.last = i + 1 == stripeEnds.size();
        first = stripeEnds[i];
    }
}

int PngStripeEncoder::endRow(int stripe) const {
    const Stripe& s = stripes_[size_t(stripe)];
    return s.firstRow + s.rowCount;
}

// Every stripe but the last ends its deflate fragment on a byte boundary without the
// final-block bit, so the fragments concatenate into one valid stream.
void PngStripeEncoder::encodeStripe(Stripe& stripe) {
    const int width = canvas_.width();
    const bool opaque = opaque_;
    const png::Channels channels = opaque ? png::Channels::rgb : png::Channels::rgba;
    bool allOpaque = true;
    const auto convert = [&](int y, std::vector<quint32>& into) {
        const QRgb* line = reinterpret_cast<const QRgb*>(canvas_.constScanLine(y));
        uchar* bytes = reinterpret_cast<uchar*>(into.data());
        if (opaque)
            allOpaque = rgbRow(line, bytes, width) && allOpaque;
        else
            unpremultiplyRow(line, bytes, width);
    };
    // Words, so that the RGBA rows can be written a pixel at a time.
    std::vector<quint32> aboveWords(static_cast<size_t>(width)), rowWords(static_cast<size_t>(width));
    if (stripe.firstRow > 0 && !alone_) convert(stripe.firstRow - 1, aboveWords);

    stripe.deflater =
        std::make_unique<png::RowDeflater>(size_t(width) * size_t(channels), channels, stripe.last);
    png::RowDeflater& deflater = *stripe.deflater;
    for (int r = 0; r < stripe.rowCount; ++r) {
        const int y = stripe.firstRow + r;
        convert(y, rowWords);
        const bool above = y > 0 && (r > 0 || !alone_);
        if (!deflater.writeRow(reinterpret_cast<const uchar*>(rowWords.data()),
                               above ? reinterpret_cast<const uchar*>(aboveWords.data()) : nullptr))
            return;
        rowWords.swap(aboveWords);
    }
    stripe.ok = deflater.finish() && (allOpaque || !opaque);
}

void PngStripeEncoder::encode(int stripe) {
    encodeStripe(stripes_[size_t(stripe)]);
}

QByteArray PngStripeEncoder::png() const {
    std::vector<png::Bytes> pieces;
    pieces.reserve(stripes_.size() + 2);
    pieces.emplace_back(png::ZLIB_HEADER);
    size_t deflatedSize = 0;
    std::uint32_t adler = 1;
    for (const Stripe& stripe : stripes_) {
        if (!stripe.ok) return {};
        pieces.push_back(stripe.deflater->output());
        deflatedSize += pieces.back().size();
        adler = png::joinAdler(adler, stripe.deflater->adler(), stripe.deflater->inputLength());
    }
    uchar trailer[4];
    png::putBigEndian(trailer, adler);
    pieces.emplace_back(trailer);

    QByteArray file;
    file.reserve(qsizetype(deflatedSize) + 64);
    const png::Sink append = [&file](png::Bytes bytes) {
        file.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return true;
    };
    png::writeStart(append, canvas_.width(), canvas_.height(),
                    opaque_ ? png::Channels::rgb : png::Channels::rgba);
    png::writeChunk(append, "IDAT", pieces);
    png::writeChunk(append, "IEND", {});
    return file;
}

QByteArray encodePng(const QImage& source, QThreadPool& helpers) {
    if (source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    const bool opaque = !source.hasAlphaChannel() || everyPixelOpaque(image);
    PngStripeEncoder encoder(image, opaque, QThread::idealThreadCount(), false);
    forEachIndex(helpers, encoder.stripeCount(), [&](int i) { encoder.encode(i); });
    return encoder.png();
}
