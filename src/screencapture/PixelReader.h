#pragma once
// Pixels of a drawable of the X server, read a strip of rows at a time. The strip after
// the one in use is always on its way, so the server reads while this process encodes,
// and only two strips are ever held, however large the area.
#include "screencapture/Geometry.h"
#include "screencapture/ScreenGrab.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// Where each channel's 8 bits sit in a 32-bit pixel as the server gives it.
struct PixelFormat {
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
    int alphaShift = -1; // -1: the pixel has no alpha
    bool bigEndian = false;

    bool hasAlpha() const { return alphaShift >= 0; }
};

// The layout of a pixel of `depth` drawn with `visual`, or the one-line reason it is not
// one this program reads (only 32 bits a pixel, 8 a channel).
std::variant<PixelFormat, std::string> pixelFormat(xcb_connection_t* connection, xcb_screen_t* screen,
                                                   int depth, xcb_visualid_t visual);

// Whether the X server can write pixels straight into this process's memory: it runs on
// this machine (a local socket) and takes shared memory as a descriptor.
bool sharedMemoryUsable(xcb_connection_t* connection);

struct FreeDeleter {
    void operator()(void* pointer) const;
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

class StripReader : public PixelSource {
  public:
    // Starts reading `area` of `drawable` (the drawable's own coordinates, lying on it).
    // `sharedMemory`: through memory shared with the server, where it takes it.
    StripReader(xcb_connection_t* connection, xcb_drawable_t drawable, const Rect& area,
                const PixelFormat& format, bool sharedMemory);
    ~StripReader() override;
    StripReader(const StripReader&) = delete;
    StripReader& operator=(const StripReader&) = delete;

    // Rows of the area's width, top to bottom; the top byte of each word means nothing
    // unless the format has alpha.
    std::variant<Strip, std::string> next() override;

  private:
    static constexpr int SLOTS = 2;

    void attachSharedMemory();
    void request(int strip);
    int rowsOf(int strip) const;

    xcb_connection_t* connection_;
    xcb_drawable_t drawable_;
    Rect area_;
    PixelFormat format_;
    bool native_ = false; // the server's words are already 0xAARRGGBB words of this machine
    int rowsPerStrip_ = 1;
    int strips_ = 0;
    int requested_ = 0;
    int handedOut_ = 0;

    // Through shared memory: one slot a strip, used in turn.
    xcb_shm_seg_t segment_ = 0;
    std::uint8_t* shared_ = nullptr;
    std::size_t slotBytes_ = 0;
    std::array<xcb_shm_get_image_cookie_t, SLOTS> sharedCookies_{};

    // Through the connection: the replies themselves hold the strips.
    std::array<xcb_get_image_cookie_t, SLOTS> cookies_{};
    Reply<xcb_get_image_reply_t> current_;

    std::vector<std::uint32_t> converted_; // a strip taken apart, for formats that are not native
};
