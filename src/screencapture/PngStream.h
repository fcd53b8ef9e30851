#pragma once
// A PNG encoded a row at a time, so a picture is never held whole: the bytes go to the
// sink as each IDAT chunk fills. The app reads the file back at once, so it deflates at
// the fastest level: speed over size.
#include "screencapture/Geometry.h"

#include <zlib.h>

#include <cstddef>
#include <functional>
#include <vector>

class PngStream {
  public:
    // Takes bytes in order; false stops the encoding.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    enum class Channels { rgb = 3, rgba = 4 };

    PngStream(Size size, Channels channels, Sink sink);
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // Writes the signature and the header.
    bool begin();
    // One row of width × channels bytes, R G B (A) each, alpha straight.
    bool writeRow(const unsigned char* row);
    // After the last row: the rest of the data and the end chunk.
    bool finish();

    int rowBytes() const { return size_.width * int(channels_); }

  private:
    bool deflateInto(int flush);
    bool writeChunk(const char type[4], const char* data, std::size_t size);

    Size size_;
    Channels channels_;
    Sink sink_;
    z_stream zlib_{};
    bool zlibReady_ = false;
    std::vector<unsigned char> filtered_; // the filter byte, then the row filtered
    std::vector<unsigned char> above_;    // the previous row as given
    int rowsWritten_ = 0;
    std::vector<unsigned char> chunk_; // deflated bytes waiting for their IDAT chunk
};
