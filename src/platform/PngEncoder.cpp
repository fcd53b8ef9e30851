#include "platform/PngEncoder.h"

#include "platform/ImageWorkers.h"

#include <QThread>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fast deflate: screen content is mostly flat runs that compress well even so.
constexpr int ZLIB_LEVEL = 1;
constexpr int MIN_ROWS_PER_STRIPE = 128;
constexpr int MAX_STRIPES = 16;

constexpr uchar FILTER_SUB = 1;
constexpr uchar FILTER_UP = 2;
constexpr char COLOUR_RGB = 2;
constexpr char COLOUR_RGBA = 6;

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

// Writes the filter byte and the row filtered to `out` (1 + n bytes): with Up (each byte
// less the byte above), which costs one subtraction a byte and, on screen content,
// compresses as well as the costlier filters at a fast deflate level; without a row
// above, with Sub (each byte less the same byte of the pixel to its left), which needs
// nothing outside the row. `pixelBytes`: 3 or 4.
void filterRow(const uchar* row, const uchar* above, int n, int pixelBytes, uchar* out) {
    uchar* filtered = out + 1;
    if (!above) {
        out[0] = FILTER_SUB;
        std::memcpy(filtered, row, size_t(std::min(n, pixelBytes)));
        for (int i = pixelBytes; i < n; ++i)
            filtered[i] = uchar(row[i] - row[i - pixelBytes]);
        return;
    }
    out[0] = FILTER_UP;
    for (int i = 0; i < n; ++i)
        filtered[i] = uchar(row[i] - above[i]);
}

// Filters and deflates one stripe of rows into a raw deflate fragment. Every stripe but
// the last ends on a byte boundary without the final-block bit, so the fragments
// concatenate into one valid stream.
void encodeStripe(const QImage& image, bool opaque, bool alone, PngStripeEncoder::Stripe& stripe) {
    const int width = image.width();
    const int rowBytes = width * (opaque ? 3 : 4);
    bool allOpaque = true;
    const auto convert = [&](int y, std::vector<quint32>& into) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* bytes = reinterpret_cast<uchar*>(into.data());
        if (opaque)
            allOpaque = rgbRow(line, bytes, width) && allOpaque;
        else
            unpremultiplyRow(line, bytes, width);
    };
    // Words, so that the RGBA rows can be written a pixel at a time.
    std::vector<quint32> aboveWords(static_cast<size_t>(width)), rowWords(static_cast<size_t>(width));
    std::vector<uchar> filtered(size_t(rowBytes) + 1);
    if (stripe.firstRow > 0 && !alone) convert(stripe.firstRow - 1, aboveWords);

    z_stream zs{};
    if (deflateInit2(&zs, ZLIB_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
    // Screen content deflates to a small fraction; the buffer grows when it does not.
    const qsizetype filteredLength = qsizetype(rowBytes + 1) * stripe.rowCount;
    stripe.deflated.resize(filteredLength / 8 + 1024);
    const auto makeRoom = [&] {
        if (zs.avail_out > 0) return;
        const qsizetype used = stripe.deflated.size();
        stripe.deflated.resize(used + std::max<qsizetype>(used / 2, 64 * 1024));
        zs.next_out = reinterpret_cast<Bytef*>(stripe.deflated.data()) + used;
        zs.avail_out = uInt(stripe.deflated.size() - used);
    };
    zs.next_out = reinterpret_cast<Bytef*>(stripe.deflated.data());
    zs.avail_out = uInt(stripe.deflated.size());

    for (int r = 0; r < stripe.rowCount; ++r) {
        const int y = stripe.firstRow + r;
        convert(y, rowWords);
        filterRow(reinterpret_cast<const uchar*>(rowWords.data()),
                  y > 0 && (r > 0 || !alone) ? reinterpret_cast<const uchar*>(aboveWords.data()) : nullptr,
                  rowBytes, opaque ? 3 : 4, filtered.data());
        stripe.adler = libdeflate_adler32(quint32(stripe.adler), filtered.data(), filtered.size());
        zs.next_in = filtered.data();
        zs.avail_in = uInt(filtered.size());
        const bool lastRow = r + 1 == stripe.rowCount;
        const int flush = !lastRow ? Z_NO_FLUSH : stripe.last ? Z_FINISH : Z_SYNC_FLUSH;
        // Until the row is taken in and, on the last row, the flush is complete.
        for (;;) {
            makeRoom();
            const int result = deflate(&zs, flush);
            if (result == Z_STREAM_ERROR) return;
            if (zs.avail_in != 0 || zs.avail_out == 0) continue;
            if (flush == Z_FINISH && result != Z_STREAM_END) continue;
            break;
        }
        rowWords.swap(aboveWords);
    }
    stripe.filteredLength = uLong(filteredLength);
    stripe.deflated.truncate(qsizetype(zs.total_out));
    stripe.ok = allOpaque || !opaque;
}

void appendBigEndian(QByteArray& out, quint32 value) {
    const quint32 big = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&big), 4);
}

void appendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    appendBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const quint32 crc = libdeflate_crc32(0, out.constData() + start, size_t(data.size() + 4));
    appendBigEndian(out, quint32(crc));
}

} // namespace

QByteArray encodePng(const QImage& image) {
    return encodePng(image, imageWorkers());
}

PngStripeEncoder::PngStripeEncoder(const QImage& canvas, bool opaque, int stripeCount, bool stripesAlone)
    : canvas_(canvas)
    , opaque_(opaque)
    , alone_(stripesAlone) {
    const int height = canvas.height();
    const int count = std::clamp(std::min(stripeCount, height / MIN_ROWS_PER_STRIPE), 1, MAX_STRIPES);
    stripes_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        Stripe& stripe = stripes_[size_t(i)];
        stripe.firstRow = int(qint64(height) * i / count);
        stripe.rowCount = int(qint64(height) * (i + 1) / count) - stripe.firstRow;
        stripe.last = i + 1 == count;
    }
}

int PngStripeEncoder::endRow(int stripe) const {
    const Stripe& s = stripes_[size_t(stripe)];
    return s.firstRow + s.rowCount;
}

void PngStripeEncoder::encode(int stripe) {
    encodeStripe(canvas_, opaque_, alone_, stripes_[size_t(stripe)]);
}

QByteArray PngStripeEncoder::png() const {
    QByteArray zlibStream;
    qsizetype deflatedSize = 0;
    for (const Stripe& stripe : stripes_) {
        if (!stripe.ok) return {};
        deflatedSize += stripe.deflated.size();
    }
    zlibStream.reserve(deflatedSize + 6);
    zlibStream.append('\x78').append('\x01'); // deflate, 32 KiB window, fastest
    uLong adler = adler32(0, nullptr, 0);
    for (const Stripe& stripe : stripes_) {
        zlibStream.append(stripe.deflated);
        adler = adler32_combine(adler, stripe.adler, z_off_t(stripe.filteredLength));
    }
    appendBigEndian(zlibStream, quint32(adler));

    QByteArray header;
    appendBigEndian(header, quint32(canvas_.width()));
    appendBigEndian(header, quint32(canvas_.height()));
    header.append('\x08');                         // bits per sample
    header.append(opaque_ ? COLOUR_RGB : COLOUR_RGBA);
    header.append('\0').append('\0').append('\0'); // deflate, adaptive filtering, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(zlibStream.size() + 64);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlibStream);
    appendChunk(png, "IEND", QByteArray());
    return png;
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
