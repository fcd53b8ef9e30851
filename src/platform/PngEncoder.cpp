#include "platform/PngEncoder.h"

#include <QThread>
#include <QThreadPool>
#include <QtEndian>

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

constexpr uchar FILTER_UP = 2;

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

// Writes the filter byte and the row filtered with Up (each byte less the byte above)
// to `out` (1 + n bytes); the first row has zeros above, so it stays as it is. Up costs
// one subtraction a byte and, on screen content, compresses as well as the costlier
// filters at a fast deflate level.
void filterRow(const uchar* row, const uchar* above, int n, uchar* out) {
    out[0] = FILTER_UP;
    uchar* filtered = out + 1;
    if (!above) {
        std::memcpy(filtered, row, size_t(n));
        return;
    }
    for (int i = 0; i < n; ++i)
        filtered[i] = uchar(row[i] - above[i]);
}

struct Stripe {
    int firstRow = 0;
    int rowCount = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 1;
    uLong filteredLength = 0;
    bool ok = false;
};

// Filters and deflates one stripe of rows into a raw deflate fragment. Every stripe but
// the last ends on a byte boundary without the final-block bit, so the fragments
// concatenate into one valid stream.
void encodeStripe(const QImage& image, Stripe& stripe) {
    const int width = image.width();
    const int rowBytes = width * 4;
    const size_t rowSize = static_cast<size_t>(rowBytes);
    // Words, so that the RGBA rows can be written a pixel at a time.
    std::vector<quint32> aboveWords(rowSize / 4), rowWords(rowSize / 4);
    std::vector<uchar> filtered(rowSize + 1);
    if (stripe.firstRow > 0)
        unpremultiplyRow(reinterpret_cast<const QRgb*>(image.constScanLine(stripe.firstRow - 1)),
                         reinterpret_cast<uchar*>(aboveWords.data()), width);

    z_stream zs{};
    if (deflateInit2(&zs, ZLIB_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
    stripe.deflated.resize(qsizetype(deflateBound(&zs, uLong(rowBytes + 1) * uLong(stripe.rowCount)) + 64));
    zs.next_out = reinterpret_cast<Bytef*>(stripe.deflated.data());
    zs.avail_out = uInt(stripe.deflated.size());

    for (int r = 0; r < stripe.rowCount; ++r) {
        const int y = stripe.firstRow + r;
        unpremultiplyRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)),
                         reinterpret_cast<uchar*>(rowWords.data()), width);
        filterRow(reinterpret_cast<const uchar*>(rowWords.data()),
                  y > 0 ? reinterpret_cast<const uchar*>(aboveWords.data()) : nullptr, rowBytes,
                  filtered.data());
        stripe.adler = adler32(stripe.adler, filtered.data(), uInt(filtered.size()));
        zs.next_in = filtered.data();
        zs.avail_in = uInt(filtered.size());
        const bool lastRow = r + 1 == stripe.rowCount;
        const int flush = !lastRow ? Z_NO_FLUSH : stripe.last ? Z_FINISH : Z_SYNC_FLUSH;
        const int result = deflate(&zs, flush);
        if (result == Z_STREAM_ERROR || zs.avail_in != 0 || (flush == Z_FINISH && result != Z_STREAM_END))
            return;
        rowWords.swap(aboveWords);
    }
    stripe.filteredLength = uLong(rowBytes + 1) * uLong(stripe.rowCount);
    stripe.deflated.truncate(qsizetype(zs.total_out));
    stripe.ok = true;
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
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(data.size() + 4));
    appendBigEndian(out, quint32(crc));
}

} // namespace

QByteArray encodePng(const QImage& source) {
    if (source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    const int height = image.height();

    const int stripeCount =
        std::clamp(std::min(QThread::idealThreadCount(), height / MIN_ROWS_PER_STRIPE), 1, MAX_STRIPES);
    std::vector<Stripe> stripes(static_cast<size_t>(stripeCount));
    for (int i = 0; i < stripeCount; ++i) {
        stripes[size_t(i)].firstRow = int(qint64(height) * i / stripeCount);
        stripes[size_t(i)].rowCount =
            int(qint64(height) * (i + 1) / stripeCount) - stripes[size_t(i)].firstRow;
        stripes[size_t(i)].last = i + 1 == stripeCount;
    }
    {
        // A pool of this call's own: the renderer may itself run on a shared pool.
        QThreadPool pool;
        pool.setMaxThreadCount(stripeCount - 1);
        for (int i = 1; i < stripeCount; ++i)
            pool.start([&image, &stripe = stripes[size_t(i)]] { encodeStripe(image, stripe); });
        encodeStripe(image, stripes[0]);
        pool.waitForDone();
    }

    QByteArray zlibStream;
    qsizetype deflatedSize = 0;
    for (const Stripe& stripe : stripes) {
        if (!stripe.ok) return {};
        deflatedSize += stripe.deflated.size();
    }
    zlibStream.reserve(deflatedSize + 6);
    zlibStream.append('\x78').append('\x01'); // deflate, 32 KiB window, fastest
    uLong adler = adler32(0, nullptr, 0);
    for (const Stripe& stripe : stripes) {
        zlibStream.append(stripe.deflated);
        adler = adler32_combine(adler, stripe.adler, z_off_t(stripe.filteredLength));
    }
    appendBigEndian(zlibStream, quint32(adler));

    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(height));
    header.append('\x08');                         // bits per sample
    header.append('\x06');                         // RGBA
    header.append('\0').append('\0').append('\0'); // deflate, adaptive filtering, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(zlibStream.size() + 64);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlibStream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
