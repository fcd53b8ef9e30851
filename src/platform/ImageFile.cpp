#include "platform/ImageFile.h"

#include "platform/AtomicFile.h"

#include "platform/HeifLayout.h"
#include "platform/ImageWorkers.h"
#include "platform/Memory.h"
#include "platform/PngEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>

#include <QtEndian>

#include <libdeflate.h>
#include <libheif/heif.h>
#include <spng.h>
// After <cstdio>: libjpeg's headers use FILE and size_t without including them.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csetjmp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type is then checked
// on the opened file itself, so a file swapped after a check cannot slip through.
std::unique_ptr<QFile> openRegularFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

namespace {

// Below these, a file cannot hold the pixels its header claims, and it is refused before
// a byte is allocated for them. Each is the least any valid file of the format can
// spend, so even a flat-colour screenshot, the most compressible there is, passes:
// - PNG: deflate cannot expand data more than 1032-fold (a 258-byte match in two bits),
//   so the file holds at least 1/1032 of the filtered rows (a filter byte per row, then
//   the samples). A flat 4000 x 4000 RGB screenshot needs 46 KB.
// - JPEG: each 8 x 8 block of the full-resolution component costs at least one bit, its
//   Huffman-coded DC difference, so the file has at least a byte per 8 blocks (512
//   pixels). Arithmetic-coded files, which no camera or screenshot tool writes, could go
//   below it and are refused with the rest.
// - HEIC: HEVC spends at least one bit that its arithmetic coder passes through unchanged
//   on the prediction mode of each intra block of up to 64 x 64, so the file has at
//   least a byte per 8 such blocks (32768 pixels).
constexpr qint64 DEFLATE_MAX_RATIO = 1032;
constexpr qint64 JPEG_BLOCKS_PER_BYTE = 8;
constexpr qint64 HEIF_PIXELS_PER_BYTE = 8 * 64 * 64;

bool plausiblePng(const spng_ihdr& header, qint64 fileBytes) {
    const int channels[] = {1, 0, 3, 1, 2, 0, 4}; // by colour type
    if (header.color_type > 6 || channels[header.color_type] == 0) return false;
    const qint64 bitsPerPixel = qint64(channels[header.color_type]) * header.bit_depth;
    const qint64 rowBytes = 1 + (qint64(header.width) * bitsPerPixel + 7) / 8;
    return qint64(header.height) * rowBytes <= DEFLATE_MAX_RATIO * fileBytes;
}

bool plausibleJpeg(QSize size, qint64 fileBytes) {
    const qint64 blocks = (qint64(size.width()) + 7) / 8 * ((qint64(size.height()) + 7) / 8);
    return blocks <= JPEG_BLOCKS_PER_BYTE * fileBytes;
}

bool plausibleHeif(QSize size, qint64 fileBytes) {
    return qint64(size.width()) * size.height() <= HEIF_PIXELS_PER_BYTE * fileBytes;
}

// RGBA bytes, as decoders write them, to ARGB32 words in place; premultiplied unless
// every pixel is known to be opaque.
void rgbaToArgb(uchar* row, int width, bool opaque) {
    quint32* words = reinterpret_cast<quint32*>(row);
    for (int x = 0; x < width; ++x) {
        const quint32 w = qFromLittleEndian(words[x]); // bytes R, G, B, A
        words[x] = (w & 0xff00ff00u) | ((w >> 16) & 0xffu) | ((w & 0xffu) << 16);
    }
    if (opaque) return;
    for (int x = 0; x < width; ++x)
        if (qAlpha(words[x]) != 255) words[x] = qPremultiply(words[x]);
}

// The whole file in memory with the data of its IDAT chunks moved together at the front:
// the zlib stream. Every chunk up to the last IDAT must be whole and pass its CRC, as
// libspng demands of them; the IDATs must follow one another. None otherwise.
std::optional<QByteArray> zlibStreamOf(QFile& file) {
    if (!file.seek(0)) return std::nullopt;
    QByteArray bytes = file.readAll();
    const qsizetype size = bytes.size();
    uchar* const data = reinterpret_cast<uchar*>(bytes.data());
    qsizetype at = 8, joined = 0;
    bool inData = false;
    for (;;) {
        if (size - at < 12) return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > 0x7fffffffu || qint64(length) > size - at - 12) return std::nullopt;
        const uchar* type = data + at + 4;
        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        if (inData && !isData) break;
        if (std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
        const quint32 crc = qFromBigEndian<quint32>(type + 4 + length);
        if (libdeflate_crc32(0, type, size_t(length) + 4) != crc) return std::nullopt;
        if (isData) {
            // Left of what is still to be read: the move never overwrites a chunk ahead.
            std::memmove(data + joined, type + 4, length);
            joined += length;
            inData = true;
        }
        at += 12 + qsizetype(length);
        if (at == size && inData) break;
    }
    bytes.truncate(joined);
    return bytes;
}

// Inflates a PNG's zlib stream into exactly `length` bytes at `into`: the stream must
// hold no fewer and no more. The Adler-32 checksum goes unchecked: the chunks' CRCs
// cover the same bytes already.
bool inflateExactly(const QByteArray& stream, uchar* into, size_t length) {
    const auto* in = reinterpret_cast<const uchar*>(stream.constData());
    if (stream.size() < 2 || (in[0] & 0x0f) != 8 || (in[0] >> 4) > 7 || (in[1] & 0x20) != 0 ||
        ((in[0] << 8) | in[1]) % 31 != 0)
        return false;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return false;
    size_t consumed = 0, produced = 0;
    return libdeflate_deflate_decompress_ex(inflater.get(), in + 2, size_t(stream.size()) - 2, into, length,
                                            &consumed, &produced) == LIBDEFLATE_SUCCESS &&
           produced == length;
}

// The predictor's distances of left + above - upperLeft to each, without forming it.
inline uchar paeth(uchar left, uchar above, uchar upperLeft) {
    const int fromAbove = int(above) - upperLeft, fromLeft = int(left) - upperLeft;
    const int toLeft = std::abs(fromAbove), toAbove = std::abs(fromLeft), toUpperLeft = std::abs(fromAbove + fromLeft);
    return toLeft <= toAbove && toLeft <= toUpperLeft ? left : toAbove <= toUpperLeft ? above : upperLeft;
}

// Undoes the filter of one row of `n` bytes, `pixelBytes` to a pixel, into `row`;
// `above` is the row above unfiltered, zeros for the first. False for an unknown filter.
template <int pixelBytes>
bool unfilterRow(uchar filter, const uchar* filtered, const uchar* above, uchar* row, int n) {
    switch (filter) {
    case 0:
        std::memcpy(row, filtered, size_t(n));
        return true;
    case 1:
        std::memcpy(row, filtered, pixelBytes);
        for (int i = pixelBytes; i < n; ++i)
            row[i] = uchar(filtered[i] + row[i - pixelBytes]);
        return true;
    case 2:
        for (int i = 0; i < n; ++i)
            row[i] = uchar(filtered[i] + above[i]);
        return true;
    case 3:
        for (int i = 0; i < pixelBytes; ++i)
            row[i] = uchar(filtered[i] + (above[i] >> 1));
        for (int i = pixelBytes; i < n; ++i)
            row[i] = uchar(filtered[i] + ((row[i - pixelBytes] + above[i]) >> 1));
        return true;
    case 4:
        for (int i = 0; i < pixelBytes; ++i)
            row[i] = uchar(filtered[i] + above[i]);
        for (int i = pixelBytes; i < n; ++i)
            row[i] = uchar(filtered[i] + paeth(row[i - pixelBytes], above[i], above[i - pixelBytes]));
        return true;
    default:
        return false;
    }
}

// Stored rows of one kind of PNG pixel as ARGB32 words. `in` may be read a byte past
// its last pixel.
template <int pixelBytes>
void storedToArgb(const uchar* in, QRgb* out, int width) {
    for (int x = 0; x < width; ++x, in += pixelBytes) {
        if constexpr (pixelBytes == 1) {
            out[x] = 0xff000000u | (uint(in[0]) * 0x010101u);
        } else if constexpr (pixelBytes == 2) {
            out[x] = qPremultiply(qRgba(in[0], in[0], in[0], in[1]));
        } else if constexpr (pixelBytes == 3) {
            // Four bytes read at once, the fourth the next pixel's (or the slack after
            // the row): R, G, B in memory order become 0xRRGGBB by a byte swap.
            quint32 bytes;
            std::memcpy(&bytes, in, 4);
            out[x] = 0xff000000u | (qFromBigEndian(bytes) >> 8);
        } else {
            const QRgb straight = qRgba(in[0], in[1], in[2], in[3]);
            out[x] = in[3] == 255 ? straight : qPremultiply(straight);
        }
    }
}

// Decodes the 8-bit, not interlaced PNG rows of `stream` into `image` (its rows 4 bytes a
// pixel, no padding), `pixelBytes` to a stored pixel, telling `rowsDecoded` as rows are
// final. The filtered rows are inflated into the image's own memory, at its end, when
// they fit there (a row of stored pixels and its filter byte take no more than four
// bytes a pixel): row y is written only after it is read, and before row y + 1's bytes.
template <int pixelBytes>
bool decodeRows(const QByteArray& stream, QImage& image, const ImageFileReader::RowsDecoded& rowsDecoded,
                int rowsPerReport) {
    const int width = image.width(), height = image.height();
    const size_t storedBytes = size_t(width) * pixelBytes;
    const size_t filteredLength = (storedBytes + 1) * size_t(height);
    const size_t imageLength = size_t(image.bytesPerLine()) * size_t(height);
    uchar* const pixels = image.bits();
    std::unique_ptr<uchar[]> apart;
    uchar* filtered = nullptr;
    if (filteredLength <= imageLength) {
        filtered = pixels + (imageLength - filteredLength);
    } else {
        apart.reset(new (std::nothrow) uchar[filteredLength]);
        filtered = apart.get();
        if (!filtered) return false;
    }
    if (!inflateExactly(stream, filtered, filteredLength)) return false;
    // Each with a byte of slack after it, which storedToArgb may read.
    std::vector<uchar> rows((storedBytes + 1) * 2);
    uchar* above = rows.data();
    uchar* row = rows.data() + storedBytes + 1;
    std::memset(above, 0, storedBytes);
    for (int y = 0; y < height; ++y) {
        const uchar* in = filtered + (storedBytes + 1) * size_t(y);
        if (!unfilterRow<pixelBytes>(in[0], in + 1, above, row, int(storedBytes))) return false;
        storedToArgb<pixelBytes>(row, reinterpret_cast<QRgb*>(pixels + size_t(image.bytesPerLine()) * y), width);
        std::swap(above, row);
        if (rowsDecoded && ((y + 1) % rowsPerReport == 0 || y + 1 == height)) rowsDecoded(image, y + 1);
    }
    return true;
}

// Reduces an image fed a row at a time from the top (32-bit ARGB words) to `to`: each
// pixel of the result is the mean of the box of rows and columns it covers, channel by
// channel, so premultiplied pixels stay premultiplied.
class BoxReducer {
  public:
    BoxReducer(QSize from, QSize to, QImage::Format format)
        : from_(from)
        , to_(to)
        , reduced_(to, format)
        , columnStarts_(size_t(to.width()) + 1)
        , sums_(size_t(to.width()) * 4) {
        for (int i = 0; i <= to.width(); ++i)
            columnStarts_[size_t(i)] = int(qint64(from.width()) * i / to.width());
    }

    void addRow(const QRgb* row) {
        if (reduced_.isNull()) return;
        quint64* sum = sums_.data();
        for (int i = 0; i < to_.width(); ++i, sum += 4) {
            quint32 alpha = 0, red = 0, green = 0, blue = 0;
            for (int x = columnStarts_[size_t(i)]; x < columnStarts_[size_t(i) + 1]; ++x) {
                alpha += qAlpha(row[x]);
                red += qRed(row[x]);
                green += qGreen(row[x]);
                blue += qBlue(row[x]);
            }
            sum[0] += alpha;
            sum[1] += red;
            sum[2] += green;
            sum[3] += blue;
        }
        finishRow();
    }

    // A row of opaque pixels as 8-bit R, G, B bytes, summed without turning it to words.
    void addRgbRow(const uchar* row) {
        if (reduced_.isNull()) return;
        quint64* sum = sums_.data();
        for (int i = 0; i < to_.width(); ++i, sum += 4) {
            const int first = columnStarts_[size_t(i)];
            const int end = columnStarts_[size_t(i) + 1];
            quint32 red = 0, green = 0, blue = 0;
            for (const uchar* pixel = row + 3 * first; pixel < row + 3 * end; pixel += 3) {
                red += pixel[0];
                green += pixel[1];
                blue += pixel[2];
            }
            sum[0] += 255 * quint64(end - first);
            sum[1] += red;
            sum[2] += green;
            sum[3] += blue;
        }
        finishRow();
    }

    // Null when the memory could not be had or not every row came.
    QImage reduced() const { return reducedRow_ == to_.height() ? reduced_ : QImage(); }

  private:
    // Writes the row of boxes once their last source row is in.
    void finishRow() {
        const int boxEnd = int(qint64(from_.height()) * (reducedRow_ + 1) / to_.height());
        if (++rows_ < boxEnd) return;
        const int boxRows = boxEnd - int(qint64(from_.height()) * reducedRow_ / to_.height());
        QRgb* out = reinterpret_cast<QRgb*>(reduced_.scanLine(reducedRow_));
        const quint64* sum = sums_.data();
        for (int i = 0; i < to_.width(); ++i, sum += 4) {
            const quint64 count = quint64(columnStarts_[size_t(i) + 1] - columnStarts_[size_t(i)]) * quint64(boxRows);
            const auto mean = [count](quint64 total) { return int((total + count / 2) / count); };
            out[i] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        ++reducedRow_;
    }

    QSize from_;
    QSize to_;
    QImage reduced_;
    std::vector<int> columnStarts_; // of each box, and one past the last
    std::vector<quint64> sums_;     // alpha, red, green, blue of each box of the row being summed
    int rows_ = 0;
    int reducedRow_ = 0;
};

class PngFileReader final : public ImageFileReader {
  public:
    static std::unique_ptr<ImageFileReader> open(std::unique_ptr<QFile> file) {
        auto reader = std::unique_ptr<PngFileReader>(new PngFileReader(std::move(file)));
        spng_ctx* context = reader->context_.get();
        if (!context) return nullptr;
        spng_set_image_limits(context, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
        // Text and colour profile chunks are kept in memory: bound them.
        spng_set_chunk_limits(context, CHUNK_LIMIT, CHUNK_LIMIT * 4);
        spng_set_png_stream(context, &PngFileReader::readStream, reader->file_.get());
        spng_ihdr header{};
        if (spng_get_ihdr(context, &header) != 0) return nullptr;
        reader->size_ = QSize(int(header.width), int(header.height));
        if (!withinImageLimits(header.width, header.height) || !plausiblePng(header, reader->file_->size()))
            return nullptr;
        reader->interlaced_ = header.interlace_method != SPNG_INTERLACE_NONE;
        reader->colourType_ = header.color_type;
        reader->bitDepth_ = header.bit_depth;
        return reader;
    }

    QSize size() const override { return size_; }

    // PNG orientation tags are not applied: the image is read as stored.
    std::optional<QImage> read() override { return read(RowsDecoded()); }

    std::optional<QImage> read(const RowsDecoded& rowsDecoded) override {
        spng_ctx* context = context_.get();
        // Reads the chunks before the pixels, where a transparency chunk would be.
        spng_trns transparency{};
        const bool transparencyChunk = spng_get_trns(context, &transparency) == 0;
        const bool hasAlpha = colourType_ == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                              colourType_ == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || transparencyChunk;
        QImage image = imageInOwnMemory(size_.width(), size_.height(),
                                        hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull() || image.bytesPerLine() != qsizetype(size_.width()) * 4) return std::nullopt;
        const size_t rowBytes = size_t(size_.width()) * 4;
        uchar* const pixels = image.bits();
        if (interlaced_) {
            if (spng_decode_image(context, pixels, rowBytes * size_t(size_.height()), SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS) != 0)
                return std::nullopt;
            for (int y = 0; y < size_.height(); ++y)
                rgbaToArgb(pixels + rowBytes * size_t(y), size_.width(), !hasAlpha);
            if (rowsDecoded) rowsDecoded(image, size_.height());
            return image;
        }
        // Screenshots are 8-bit RGB or RGBA: inflated in one call and unfiltered here, which
        // is several times faster than libspng's row-by-row decoding. Other kinds go
        // through libspng.
        if (bitDepth_ == 8 && !transparencyChunk) {
            const auto whole = [&](auto decode) -> std::optional<QImage> {
                const std::optional<QByteArray> stream = zlibStreamOf(*file_);
                if (!stream || !decode(*stream, image, rowsDecoded, ROWS_PER_REPORT)) return std::nullopt;
                return image;
            };
            switch (colourType_) {
            case SPNG_COLOR_TYPE_GRAYSCALE:
                return whole(decodeRows<1>);
            case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
                return whole(decodeRows<2>);
            case SPNG_COLOR_TYPE_TRUECOLOR:
                return whole(decodeRows<3>);
            case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
                return whole(decodeRows<4>);
            default:
                break;
            }
        }
        // Other kinds come as RGBA.
        if (spng_decode_image(context, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0)
            return std::nullopt;
        // Each row turned while it is still in the cache.
        for (int y = 0; y < size_.height(); ++y) {
            uchar* row = pixels + rowBytes * size_t(y);
            const int result = spng_decode_row(context, row, rowBytes);
            if (result != 0 && !(result == SPNG_EOI && y + 1 == size_.height())) return std::nullopt;
            rgbaToArgb(row, size_.width(), !hasAlpha);
            if (rowsDecoded && ((y + 1) % ROWS_PER_REPORT == 0 || y + 1 == size_.height()))
                rowsDecoded(image, y + 1);
        }
        return image;
    }

    std::optional<QImage> readReduced(QSize size) override {
        size = size.boundedTo(size_);
        if (interlaced_ || size == size_) return ImageFileReader::readReduced(size);
        if (size.isEmpty()) return std::nullopt;
        spng_ctx* context = context_.get();
        spng_trns transparency{};
        const bool transparencyChunk = spng_get_trns(context, &transparency) == 0;
        const bool hasAlpha = colourType_ == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                              colourType_ == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || transparencyChunk;
        const bool rgb = colourType_ == SPNG_COLOR_TYPE_TRUECOLOR && !transparencyChunk && bitDepth_ == 8;
        const int format = rgb ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
        if (spng_decode_image(context, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0)
            return std::nullopt;
        BoxReducer reducer(size_, size, hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // One row at a time: the image is never whole in memory.
        std::vector<uchar> stored(rgb ? size_t(size_.width()) * 3 : 0);
        std::vector<QRgb> row(rgb ? 0 : size_t(size_.width()));
        for (int y = 0; y < size_.height(); ++y) {
            uchar* rowBytes = reinterpret_cast<uchar*>(row.data());
            const int result = rgb ? spng_decode_row(context, stored.data(), stored.size())
                                   : spng_decode_row(context, rowBytes, row.size() * 4);
            if (result != 0 && !(result == SPNG_EOI && y + 1 == size_.height())) return std::nullopt;
            if (rgb) {
                reducer.addRgbRow(stored.data());
            } else {
                rgbaToArgb(rowBytes, size_.width(), !hasAlpha);
                reducer.addRow(row.data());
            }
        }
        QImage reduced = reducer.reduced();
        if (reduced.isNull()) return std::nullopt;
        return reduced;
    }

  private:
    static constexpr size_t CHUNK_LIMIT = 16 * 1024 * 1024;
    static constexpr int ROWS_PER_REPORT = 64;

    explicit PngFileReader(std::unique_ptr<QFile> file)
        : file_(std::move(file))
        // The zlib checksum goes unchecked: every chunk's CRC covers the same bytes already.
        , context_(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32), spng_ctx_free) {}

    static int readStream(spng_ctx*, void* file, void* into, size_t length) {
        const qint64 got = static_cast<QFile*>(file)->read(static_cast<char*>(into), qint64(length));
        return got == qint64(length) ? 0 : got < 0 ? SPNG_IO_ERROR : SPNG_IO_EOF;
    }

    std::unique_ptr<QFile> file_;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context_;
    QSize size_;
    bool interlaced_ = false;
    int colourType_ = 0;
    int bitDepth_ = 0;
};

// libjpeg's failures leave through a jump back into the decoding call.
struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};

    [[noreturn]] static void fail(j_common_ptr info) {
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
    }
    // Data that ends early makes a damaged image, not a grey one: stop at the first sign
    // of it. Other warnings (stray bytes between segments) leave the image whole.
    static void message(j_common_ptr info, int level) {
        if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
            fail(info);
    }
};

// Decodes a JPEG of `stored` size (before any orientation) into RGB32, straight from
// libjpeg's rows. None when it is damaged, truncated or not that size.
std::optional<QImage> decodeJpeg(const QByteArray& data, QSize stored) {
    // Everything that outlives a jump back is made before setjmp and not reassigned after.
    QImage image = imageInOwnMemory(stored.width(), stored.height(), QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    uchar* const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegErrors::fail;
    errors.manager.emit_message = &JpegErrors::message;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    jpeg_read_header(&info, TRUE);
    if (QSize(int(info.image_width), int(info.image_height)) != stored) JpegErrors::fail(j_common_ptr(&info));
    // CMYK cannot become RGB inside libjpeg; its four bytes a pixel are turned below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    jpeg_start_decompress(&info);
    if (int(info.output_width) != stored.width() || info.output_components != 4)
        JpegErrors::fail(j_common_ptr(&info));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + stride * qsizetype(first + i);
        const JDIMENSION read = jpeg_read_scanlines(&info, rows, count);
        if (!cmyk) continue;
        for (JDIMENSION i = 0; i < read; ++i) {
            uchar* in = rows[i];
            QRgb* out = reinterpret_cast<QRgb*>(rows[i]);
            for (int x = 0; x < stored.width(); ++x, in += 4) {
                const int k = in[3];
                out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

// Qt's order: mirror and flip first, then turn a quarter clockwise.
QImage oriented(QImage image, QImageIOHandler::Transformations transformation) {
    if (transformation & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = std::move(image).mirrored(transformation & QImageIOHandler::TransformationMirror,
                                          transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

class JpegFileReader final : public ImageFileReader {
  public:
    JpegFileReader(std::unique_ptr<QFile> file, QSize stored, QImageIOHandler::Transformations transformation)
        : file_(std::move(file))
        , stored_(stored)
        , transformation_(transformation) {}

    static std::unique_ptr<ImageFileReader> open(std::unique_ptr<QFile> file) {
        // Qt reads the header and the orientation tag; the pixels are decoded below.
        QImageReader probe(file.get(), "jpeg");
        const QSize stored = probe.size();
        const QImageIOHandler::Transformations transformation = probe.transformation();
        if (!stored.isValid() || !withinImageLimits(stored.width(), stored.height()) ||
            !plausibleJpeg(stored, file->size()) || !file->seek(0))
            return nullptr;
        return std::make_unique<JpegFileReader>(std::move(file), stored, transformation);
    }

    using ImageFileReader::read;

    QSize size() const override {
        return transformation_ & QImageIOHandler::TransformationRotate90 ? stored_.transposed() : stored_;
    }

    std::optional<QImage> read() override {
        if (!file_->seek(0)) return std::nullopt;
        std::optional<QImage> image = decodeJpeg(file_->readAll(), stored_);
        if (!image) return std::nullopt;
        QImage result = oriented(std::move(*image), transformation_);
        if (result.isNull() || result.size() != size()) return std::nullopt;
        return result;
    }

  private:
    std::unique_ptr<QFile> file_;
    QSize stored_;
    QImageIOHandler::Transformations transformation_;
};

// libheif reads through these callbacks from the already opened file.
struct HeifFileAccess {
    static int64_t position(void* file) { return static_cast<QFile*>(file)->pos(); }
    static int read(void* data, size_t size, void* file) {
        return static_cast<QFile*>(file)->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0
                                                                                                       : 1;
    }
    static int seek(int64_t position, void* file) {
        return static_cast<QFile*>(file)->seek(position) ? 0 : 1;
    }
    static heif_reader_grow_status waitForSize(int64_t target, void* file) {
        return target > static_cast<QFile*>(file)->size() ? heif_reader_grow_status_size_beyond_eof
                                                          : heif_reader_grow_status_size_reached;
    }
    static const heif_reader* reader() {
        static const heif_reader access{1, &position, &read, &seek, &waitForSize};
        return &access;
    }
};

class HeifImageReader final : public ImageFileReader {
  public:
    static std::unique_ptr<ImageFileReader> open(std::unique_ptr<QFile> file) {
        auto reader = std::unique_ptr<HeifImageReader>(new HeifImageReader(std::move(file)));
        if (!reader->context_) return nullptr;
        // What the decode will make, from the file's own boxes: a damaged byte can ask
        // for far more than the image the file says it holds.
        const std::optional<HeifDecodeCost> cost = heifDecodeCost(*reader->file_);
        if (!cost || !reader->file_->seek(0)) return nullptr;
        heif_context_set_maximum_image_size_limit(reader->context_.get(), MAX_IMAGE_SIDE);
        if (heif_context_read_from_reader(reader->context_.get(), HeifFileAccess::reader(),
                                          reader->file_.get(), nullptr)
                .code != heif_error_Ok)
            return nullptr;
        heif_image_handle* handle = nullptr;
        if (heif_context_get_primary_image_handle(reader->context_.get(), &handle).code != heif_error_Ok)
            return nullptr;
        reader->handle_.reset(handle);
        // The handle's size has the file's rotation and mirroring applied already.
        reader->size_ = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        if (!reader->size_.isValid() || !withinImageLimits(reader->size_.width(), reader->size_.height()) ||
            !plausibleHeif(reader->size_, reader->file_->size()))
            return nullptr;
        // The stored size, before a crop makes it smaller, is what the decoder works at.
        const QSize stored(heif_image_handle_get_ispe_width(handle),
                           heif_image_handle_get_ispe_height(handle));
        if (stored != cost->size || !withinImageLimits(stored.width(), stored.height()) ||
            !plausibleHeif(stored, reader->file_->size()) || cost->pixels > heifDecodeBudget(stored))
            return nullptr;
        return reader;
    }

    QSize size() const override { return size_; }

    using ImageFileReader::read;
    std::optional<QImage> read() override {
        const bool alpha = heif_image_handle_has_alpha_channel(handle_.get());
        heif_image* decoded = nullptr;
        if (heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                .code != heif_error_Ok)
            return std::nullopt;
        const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(decoded, heif_image_release);
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        if (!pixels || QSize(width, height) != size_) return std::nullopt;
        // A view of libheif's buffer, copied before that buffer is released.
        const QImage view(pixels, width, height, stride,
                          alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        QImage result = alpha ? view.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              : view.convertToFormat(QImage::Format_RGB32);
        if (result.isNull()) return std::nullopt;
        return result;
    }

  private:
    explicit HeifImageReader(std::unique_ptr<QFile> file)
        : file_(std::move(file))
        , context_(heif_context_alloc(), heif_context_free)
        , handle_(nullptr, heif_image_handle_release) {}

    std::unique_ptr<QFile> file_;
    std::unique_ptr<heif_context, void (*)(heif_context*)> context_;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle_;
    QSize size_;
};

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data) {
    return writeThroughPart(path, [&data](const QString& part) {
        const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return false;
        qsizetype written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += n;
        }
        const bool closed = ::close(fd) == 0;
        return written == data.size() && closed;
    });
}

bool withinImageLimits(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           width * height <= MAX_IMAGE_PIXELS;
}

std::unique_ptr<ImageFileReader> ImageFileReader::open(const QString& path) {
    std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file) return nullptr;
    const QByteArray head = file->peek(64);
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return PngFileReader::open(std::move(file));
    if (head.startsWith("\xff\xd8\xff")) return JpegFileReader::open(std::move(file));
    switch (heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()))) {
    case heif_filetype_yes_supported:
        return HeifImageReader::open(std::move(file));
    case heif_filetype_yes_unsupported:
        return nullptr;
    default:
        return nullptr;
    }
}

std::optional<QImage> ImageFileReader::readReduced(QSize size) {
    std::optional<QImage> image = read();
    if (!image) return std::nullopt;
    size = size.boundedTo(image->size());
    if (size == image->size()) return image;
    if (size.isEmpty()) return std::nullopt;
    BoxReducer reducer(image->size(), size, image->format());
    for (int y = 0; y < image->height(); ++y)
        reducer.addRow(reinterpret_cast<const QRgb*>(image->constScanLine(y)));
    QImage reduced = reducer.reduced();
    if (reduced.isNull()) return std::nullopt;
    return reduced;
}

std::optional<QImage> readImageFile(const QString& path) {
    const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(path);
    return reader ? reader->read() : std::nullopt;
}

PngWriteResult writePngFile(const QImage& image, const QString& path) {
    return writePngFile(image, path, imageWorkers());
}

PngWriteResult writePngFile(const QImage& image, const QString& path, QThreadPool& helpers) {
    const QByteArray png = encodePng(image, helpers);
    if (png.isEmpty()) return PngWriteResult::encodingFailed;
    return writeFileAtomically(path, png) ? PngWriteResult::written : PngWriteResult::writeFailed;
}
