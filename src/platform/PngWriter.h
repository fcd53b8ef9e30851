#pragma once
// PNG writing on plain bytes, without Qt: the app's encoder and the capture helper both
// write their files with it. 8 bits a sample, RGB or RGBA with alpha straight.
//
// The rows are filtered with Up (each byte less the byte above), which costs one
// subtraction a byte and, on screen content, compresses as well as the costlier filters
// at a fast deflate level; a row without one above uses Sub (each byte less the same byte
// of the pixel to its left), which needs nothing outside the row. Deflate runs at its
// fastest level: the files are read back at once, so speed matters more than size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct z_stream_s;

namespace png {

enum class Channels { rgb = 3, rgba = 4 };

using Bytes = std::span<const unsigned char>;
// Takes bytes in order; false stops the writing.
using Sink = std::function<bool(Bytes)>;

// The two bytes that open the zlib stream of the image data.
inline constexpr unsigned char ZLIB_HEADER[2] = {0x78, 0x01}; // deflate, 32 KiB window, fastest

void putBigEndian(unsigned char* out, std::uint32_t value);
// The signature and the header chunk.
bool writeStart(const Sink& sink, int width, int height, Channels channels);
// One chunk whose data is the pieces one after the other.
bool writeChunk(const Sink& sink, const char type[4], std::span<const Bytes> pieces);
// The Adler-32 of two runs of bytes one after the other, from each run's own.
std::uint32_t joinAdler(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// Filters rows and deflates them into a raw deflate fragment, keeping the Adler-32 and
// the length of what it took in, so that the fragments of consecutive runs of rows join
// into one zlib stream. Every fragment but the one that ends the stream ends on a byte
// boundary without the final-block bit.
class RowDeflater {
  public:
    RowDeflater(std::size_t rowBytes, Channels channels, bool endsStream);
    ~RowDeflater();
    RowDeflater(const RowDeflater&) = delete;
    RowDeflater& operator=(const RowDeflater&) = delete;

    // False when deflate cannot start (no memory).
    bool ready() const { return zlib_ != nullptr; }
    // `above`: the row above as given, or null to filter the row from its own bytes.
    bool writeRow(const unsigned char* row, const unsigned char* above);
    // After the last row.
    bool finish();

    // The deflated bytes not yet taken.
    Bytes output() const { return {out_.data(), used_}; }
    void clearOutput() { used_ = 0; }
    std::uint32_t adler() const { return adler_; }
    std::uint64_t inputLength() const { return inputLength_; }

  private:
    bool deflateAll(int flush);

    std::unique_ptr<z_stream_s> zlib_;
    int pixelBytes_;
    bool endsStream_;
    std::vector<unsigned char> filtered_; // the filter byte, then the row filtered
    std::vector<unsigned char> out_;      // grows as needed; the first used_ bytes hold output
    std::size_t used_ = 0;
    std::uint32_t adler_ = 1;
    std::uint64_t inputLength_ = 0;
};

// A PNG written a row at a time, so that a picture is never held whole: the bytes go to
// the sink as each data chunk fills.
class StreamWriter {
  public:
    StreamWriter(int width, int height, Channels channels, Sink sink);

    // Writes the signature and the header.
    bool begin();
    // One row of width × channels bytes, R G B (A) each.
    bool writeRow(const unsigned char* row);
    // After the last row: the rest of the data and the end chunk.
    bool finish();

    int rowBytes() const { return width_ * int(channels_); }

  private:
    bool writeData(bool all);

    int width_;
    int height_;
    Channels channels_;
    Sink sink_;
    RowDeflater deflater_;
    std::vector<unsigned char> above_;
    int rowsWritten_ = 0;
    bool headerWritten_ = false;
};

} // namespace png
