/*
 * Turns rows of pixels into PNG bytes and hands them to a sink, which can stop the writing by
 * returning false. RowDeflater filters a row, adds it to the running Adler-32 and compresses it
 * into a growing buffer. StreamWriter drains one such buffer into data chunks, adding the zlib
 * header and trailer that the raw deflate data lacks; it needs begin(), then exactly as many rows
 * as the height, then finish(). Code that compresses runs of rows separately can join their
 * checksums with joinAdler() and frame the fragments with writeChunk().
 */
#include "platform/PngWriter.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace png {

namespace {

constexpr int ZLIB_LEVEL = 1;
constexpr unsigned char FILTER_SUB = 1;
constexpr unsigned char FILTER_UP = 2;
constexpr std::size_t FIRST_OUTPUT_BYTES = 64 * 1024;
// Deflated bytes a streamed file gathers before it writes them as a data chunk.
constexpr std::size_t CHUNK_BYTES = 256 * 1024;

} // namespace

void putBigEndian(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// The length precedes the data, so the pieces are summed first and never have to be copied
// together. The CRC covers the type and the data but not the length.
bool writeChunk(const Sink& sink, const char type[4], std::span<const Bytes> pieces) {
    std::size_t length = 0;
    for (const Bytes piece : pieces)
        length += piece.size();
    unsigned char head[8];
    putBigEndian(head, std::uint32_t(length));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    for (const Bytes piece : pieces)
        if (!piece.empty()) crc = libdeflate_crc32(crc, piece.data(), piece.size()); // null restarts it
    unsigned char tail[4];
    putBigEndian(tail, crc);
    if (!sink(Bytes(head))) return false;
    for (const Bytes piece : pieces)
        if (!piece.empty() && !sink(piece)) return false;
    return sink(Bytes(tail));
}

bool writeStart(const Sink& sink, int width, int height, Channels channels) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[13];
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header + 4, std::uint32_t(height));
    header[8] = 8;                                  // bits per sample
    header[9] = channels == Channels::rgba ? 6 : 2; // colour type: RGBA or RGB
    header[10] = header[11] = header[12] = 0;       // deflate, adaptive filters, no interlace
    const Bytes data[] = {Bytes(header)};
    return sink(Bytes(signature)) && writeChunk(sink, "IHDR", data);
}

// Works from the two checksums and the second run's length alone, without reading the bytes again.
// A first value of 1, the checksum of no bytes, leaves the second unchanged.
std::uint32_t joinAdler(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return std::uint32_t(adler32_combine(first, second, z_off_t(secondLength)));
}

RowDeflater::RowDeflater(std::size_t rowBytes, Channels channels, bool endsStream)
    : zlib_(std::make_unique<z_stream_s>())
    , pixelBytes_(int(channels))
    , endsStream_(endsStream)
    , filtered_(rowBytes + 1) {
    // Negative window bits ask for raw deflate, with no header or checksum of its own, so that
    // fragments can be joined. On failure the pointer is dropped, which makes ready(), writeRow()
    // and finish() return false and keeps the destructor from ending a stream that never began.
    if (deflateInit2(zlib_.get(), ZLIB_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) zlib_.reset();
}

RowDeflater::~RowDeflater() {
    if (zlib_) deflateEnd(zlib_.get());
}

bool RowDeflater::deflateAll(int flush) {
    z_stream& zs = *zlib_;
    for (;;) {
        // Grows by half, but by at least 64 KiB: 0, 64, 128, 192, then 288 KiB. Resizing may move
        // the buffer, so the output pointer is set again on each turn.
        if (used_ == out_.size()) out_.resize(out_.size() + std::max(out_.size() / 2, FIRST_OUTPUT_BYTES));
        zs.next_out = out_.data() + used_;
        zs.avail_out = uInt(out_.size() - used_);
        const int result = deflate(&zs, flush);
        used_ = out_.size() - zs.avail_out;
        // Z_BUF_ERROR is let through: it can follow a turn that filled the buffer exactly and left
        // nothing more to do.
        if (result == Z_STREAM_ERROR) return false;
        // Until the input is taken in and, on a flush, the flush is complete.
        if (zs.avail_out == 0) continue;
        if (flush == Z_FINISH) return result == Z_STREAM_END;
        return zs.avail_in == 0;
    }
}

bool RowDeflater::writeRow(const unsigned char* row, const unsigned char* above) {
    if (!zlib_) return false;
    const std::size_t n = filtered_.size() - 1;
    const std::size_t pixelBytes = std::size_t(pixelBytes_);
    unsigned char* filtered = filtered_.data() + 1;
    if (above) {
        filtered_[0] = FILTER_UP;
        // The difference wraps modulo 256, which a decoder undoes by adding: 3 less 5 is stored as
        // 254.
        for (std::size_t i = 0; i < n; ++i)
            filtered[i] = static_cast<unsigned char>(row[i] - above[i]);
    } else {
        filtered_[0] = FILTER_SUB;
        // The first pixel has no left neighbour and is stored as it is. For RGB, 10 20 30 12 20 29
        // becomes 10 20 30 2 0 255.
        std::memcpy(filtered, row, std::min(n, pixelBytes));
        for (std::size_t i = pixelBytes; i < n; ++i)
            filtered[i] = static_cast<unsigned char>(row[i] - row[i - pixelBytes]);
    }
    // The zlib checksum covers the bytes before compression, the filter byte included, so both it
    // and the length count the whole filtered row.
    adler_ = std::uint32_t(libdeflate_adler32(adler_, filtered_.data(), filtered_.size()));
    inputLength_ += filtered_.size();
    // zlib reads straight from filtered_, which the next row overwrites; deflateAll() succeeds
    // only once all of this input is taken.
    zlib_->next_in = filtered_.data();
    zlib_->avail_in = uInt(filtered_.size());
    return deflateAll(Z_NO_FLUSH);
}

bool RowDeflater::finish() {
    if (!zlib_) return false;
    // Each row's input was consumed by writeRow(), so only output that zlib still holds back is
    // left to flush.
    zlib_->next_in = nullptr;
    zlib_->avail_in = 0;
    return deflateAll(endsStream_ ? Z_FINISH : Z_SYNC_FLUSH);
}

StreamWriter::StreamWriter(int width, int height, Channels channels, Sink sink)
    : width_(width)
    , height_(height)
    , channels_(channels)
    , sink_(std::move(sink))
    , deflater_(std::size_t(width) * std::size_t(channels), channels, true) {}

bool StreamWriter::begin() {
    if (!deflater_.ready()) return false;
    return writeStart(sink_, width_, height_, channels_);
}

bool StreamWriter::writeData(bool all) {
    const Bytes deflated = deflater_.output();
    // Rows add to the buffer until 256 KiB are waiting; the last call writes whatever there is.
    if (!all && deflated.size() < CHUNK_BYTES) return true;
    unsigned char trailer[4];
    putBigEndian(trailer, deflater_.adler());
    // writeChunk() skips empty pieces, so the header goes into the first data chunk only and the
    // checksum into the last.
    const Bytes pieces[] = {headerWritten_ ? Bytes() : Bytes(ZLIB_HEADER), deflated,
                            all ? Bytes(trailer) : Bytes()};
    headerWritten_ = true;
    // This resets only the count, so `deflated` still points at intact bytes for the write below.
    deflater_.clearOutput();
    return writeChunk(sink_, "IDAT", pieces);
}

bool StreamWriter::writeRow(const unsigned char* row) {
    if (rowsWritten_ >= height_) return false;
    const bool written = deflater_.writeRow(row, rowsWritten_ > 0 ? above_.data() : nullptr);
    // Keeps the row unfiltered, as Up needs it for the next one, and copies it so that the caller
    // may reuse its buffer.
    above_.assign(row, row + rowBytes());
    ++rowsWritten_;
    return written && writeData(false);
}

bool StreamWriter::finish() {
    // A missing row fails before anything more is written. The deflater must finish before
    // writeData(), which then picks up its last bytes.
    if (rowsWritten_ != height_ || !deflater_.finish() || !writeData(true)) return false;
    return writeChunk(sink_, "IEND", {});
}

} // namespace png
