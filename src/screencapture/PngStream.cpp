/*
 * Filters rows of pixels, deflates them and passes the result to the sink as PNG chunks. begin()
 * sets up zlib and sends the signature and header, writeRow() then takes exactly as many rows as
 * the height, and finish() drains zlib and closes the picture. One output buffer is shared between
 * them, so compressed bytes may wait there across several rows. A sink that returns false makes
 * the current call fail.
 */
#include "screencapture/PngStream.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int ZLIB_LEVEL = 1;
constexpr std::size_t CHUNK_BYTES = 256 * 1024;
constexpr unsigned char FILTER_UP = 2;

void putBigEndian(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

} // namespace

PngStream::PngStream(Size size, Channels channels, Sink sink)
    : size_(size)
    , channels_(channels)
    , sink_(std::move(sink)) {}

PngStream::~PngStream() {
    if (zlibReady_) deflateEnd(&zlib_);
}

// The length counts the data alone, while the CRC covers type and data but not the length. An
// empty chunk is thus 12 bytes: length 0, type, CRC.
bool PngStream::writeChunk(const char type[4], const char* data, std::size_t size) {
    unsigned char head[8];
    putBigEndian(head, std::uint32_t(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // Skipped for empty data because crc32() with a null pointer returns its starting value,
    // losing the CRC of the type.
    if (size > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
    unsigned char tail[4];
    putBigEndian(tail, std::uint32_t(crc));
    return sink_(reinterpret_cast<const char*>(head), 8) && (size == 0 || sink_(data, size)) &&
           sink_(reinterpret_cast<const char*>(tail), 4);
}

bool PngStream::begin() {
    if (deflateInit(&zlib_, ZLIB_LEVEL) != Z_OK) return false;
    zlibReady_ = true;
    const std::size_t bytes = std::size_t(rowBytes());
    filtered_.resize(bytes + 1);
    above_.assign(bytes, 0); // the row above the first counts as zeros
    chunk_.resize(CHUNK_BYTES);
    zlib_.next_out = chunk_.data();
    zlib_.avail_out = uInt(chunk_.size());

    unsigned char header[13];
    putBigEndian(header, std::uint32_t(size_.width));
    putBigEndian(header + 4, std::uint32_t(size_.height));
    header[8] = 8;                                   // bits per sample
    header[9] = channels_ == Channels::rgba ? 6 : 2; // colour type: RGBA or RGB
    header[10] = header[11] = header[12] = 0;        // deflate, adaptive filters, no interlace
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return sink_(signature, 8) && writeChunk("IHDR", reinterpret_cast<const char*>(header), sizeof header);
}

bool PngStream::deflateInto(int flush) {
    for (;;) {
        const int result = deflate(&zlib_, flush);
        if (result == Z_STREAM_ERROR) return false;
        if (zlib_.avail_out == 0) {
            if (!writeChunk("IDAT", reinterpret_cast<const char*>(chunk_.data()), chunk_.size()))
                return false;
            zlib_.next_out = chunk_.data();
            zlib_.avail_out = uInt(chunk_.size());
            continue;
        }
        if (flush == Z_FINISH) {
            if (result == Z_STREAM_END) return true;
            if (result == Z_BUF_ERROR) return false;
            continue;
        }
        // Tested before Z_BUF_ERROR: if the last input byte also filled the buffer, the next
        // deflate() has nothing to do and reports that error, though the row is done.
        if (zlib_.avail_in == 0) return true;
        if (result == Z_BUF_ERROR) return false;
    }
}

bool PngStream::writeRow(const unsigned char* row) {
    if (!zlibReady_ || rowsWritten_ >= size_.height) return false;
    // Up: each byte less the one above. One subtraction a byte, and on screen content
    // it compresses about as well as the costlier filters at this level.
    const std::size_t bytes = above_.size();
    filtered_[0] = FILTER_UP;
    // Differences wrap modulo 256: 10 below 250 is stored as 16, and a decoder gets back 250 + 16
    // = 266, which is 10.
    for (std::size_t i = 0; i < bytes; ++i)
        filtered_[i + 1] = static_cast<unsigned char>(row[i] - above_[i]);
    // Only after the loop, which still needs the old row; the raw bytes are kept, not the filtered
    // ones.
    std::memcpy(above_.data(), row, bytes);
    zlib_.next_in = filtered_.data();
    zlib_.avail_in = uInt(filtered_.size());
    ++rowsWritten_;
    return deflateInto(Z_NO_FLUSH);
}

bool PngStream::finish() {
    if (!zlibReady_ || rowsWritten_ != size_.height) return false;
    if (!deflateInto(Z_FINISH)) return false;
    const std::size_t pending = chunk_.size() - zlib_.avail_out;
    // Nothing is pending when the stream's end exactly filled the buffer, as deflateInto() has
    // already sent it.
    if (pending > 0 && !writeChunk("IDAT", reinterpret_cast<const char*>(chunk_.data()), pending))
        return false;
    return writeChunk("IEND", nullptr, 0);
}
