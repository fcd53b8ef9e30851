/*
 * Reads an area of a drawable from the X server as horizontal strips of 32-bit words, top to
 * bottom. pixelFormat() must accept the drawable's format first, and sharedMemoryUsable() tells
 * whether the reader may try shared memory. The reader sends its first requests when it is built,
 * and next() hands out one strip and keeps requests running ahead. A strip number modulo SLOTS
 * picks the cookie and the part of the segment it uses. If the segment can't be set up, the pixels
 * come inside the replies instead.
 */
#include "screencapture/PixelReader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// About this many bytes a strip: small enough to stay in the cache while it is encoded,
// large enough that a full screen takes only a few dozen requests.
constexpr std::size_t STRIP_BYTES = 256 * 1024;

// Where the 8 bits of a channel sit in a 32-bit pixel; -1 when the mask is not 8 bits in a row.
int channelShift(uint32_t mask) {
    // A zero mask must leave here: it has 32 trailing zeros, and shifting a 32-bit value by 32 is
    // undefined. 0xff0000 gives 16, while the ten-bit mask 0x3ff00000 leaves 0x3ff and gives -1.
    if (mask == 0) return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xff ? shift : -1;
}

// The result points into the setup data held by the connection, so it must not be freed or used
// after disconnecting.
const xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id) {
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
            if (type.data->visual_id == id) return type.data;
    return nullptr;
}

// `count` pixels of `format` at `source` as 0xAARRGGBB words at `target`; opaque where
// the format has no alpha.
void convertPixels(const uint8_t* source, uint32_t* target, std::size_t count, const PixelFormat& format) {
    for (std::size_t x = 0; x < count; ++x) {
        // The pixel is put together byte by byte, so neither the machine's byte order nor the
        // alignment of the source matters. With little-endian bytes 11 22 33 00 and red, green and
        // blue at 0, 8 and 16, the pixel is 0x00332211 and the word 0xFF112233.
        const uint8_t* bytes = source + 4 * x;
        const uint32_t pixel =
            format.bigEndian
                ? uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]
                : uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
        const uint32_t alpha = format.alphaShift < 0 ? 0xff : (pixel >> format.alphaShift) & 0xff;
        target[x] = alpha << 24 | ((pixel >> format.redShift) & 0xff) << 16 |
                    ((pixel >> format.greenShift) & 0xff) << 8 | ((pixel >> format.blueShift) & 0xff);
    }
}

} // namespace

// xcb allocates replies and errors with malloc, so they need free, not delete.
void FreeDeleter::operator()(void* pointer) const {
    free(pointer);
}

std::variant<PixelFormat, std::string> pixelFormat(xcb_connection_t* connection, xcb_screen_t* screen,
                                                   int depth, xcb_visualid_t visualId) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    int bitsPerPixel = 0;
    // Depth isn't storage size: a depth of 24 may be stored in 24 or 32 bits. The rest of the
    // reader steps four bytes a pixel, so other sizes are refused below.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth) bitsPerPixel = format.data->bits_per_pixel;

    const xcb_visualtype_t* visual = findVisual(screen, visualId);
    PixelFormat format;
    if (visual) {
        format.redShift = channelShift(visual->red_mask);
        format.greenShift = channelShift(visual->green_mask);
        format.blueShift = channelShift(visual->blue_mask);
        // Depth 32 holds alpha in the byte the colours leave free.
        const uint32_t colours = visual->red_mask | visual->green_mask | visual->blue_mask;
        // With the usual masks the colours cover 0xffffff, which leaves 0xff000000 and an alpha
        // shift of 24.
        if (depth == 32) format.alphaShift = channelShift(~colours);
    }
    if (bitsPerPixel != 32 || !visual || format.redShift < 0 || format.greenShift < 0 ||
        format.blueShift < 0 || (depth == 32 && format.alphaShift < 0))
        return "the pixel format (depth " + std::to_string(depth) + ") is not supported";
    // This is the server's order, which can differ from this machine's when the server runs
    // elsewhere.
    format.bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return format;
}

bool sharedMemoryUsable(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // File descriptors can be passed over a Unix socket alone, so a TCP connection is ruled out
    // before the server is asked anything.
    if (::getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        address.ss_family != AF_UNIX)
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present) return false;
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    // Segments passed as descriptors came with version 1.2.
    return version &&
           (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

StripReader::StripReader(xcb_connection_t* connection, xcb_drawable_t drawable, const Rect& area,
                         const PixelFormat& format, bool sharedMemory)
    : connection_(connection)
    , drawable_(drawable)
    , area_(area)
    , format_(format) {
    // When the server's layout already equals the words wanted, strips are handed out without
    // conversion. With no alpha channel the top byte then stays as the server sent it, whereas
    // convertPixels() sets it to 0xff.
    native_ = format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0 &&
              (format.alphaShift == -1 || format.alphaShift == 24) &&
              format.bigEndian == (std::endian::native == std::endian::big);
    // The width must be at least 1, since the stride is a divisor below. A width of 1920 gives
    // 7680 bytes a row and 34 rows a strip, so a height of 1080 takes 32 strips.
    const std::size_t stride = std::size_t(area.width) * 4;
    rowsPerStrip_ =
        int(std::clamp<std::size_t>(STRIP_BYTES / stride, 1, std::size_t(std::max(area.height, 1))));
    strips_ = area.height > 0 ? (area.height + rowsPerStrip_ - 1) / rowsPerStrip_ : 0;
    slotBytes_ = stride * std::size_t(rowsPerStrip_);
    if (!native_) converted_.resize(std::size_t(area.width) * std::size_t(rowsPerStrip_));
    // This must come before the first request, because request() chooses its way by segment_.
    if (sharedMemory && strips_ > 0) attachSharedMemory();
    while (requested_ < std::min(strips_, SLOTS))
        request(requested_);
}

// Replies asked for but not yet taken are discarded, or xcb would keep them queued. next() counts
// a strip before it reads the reply, so a strip that failed there isn't discarded again.
StripReader::~StripReader() {
    for (int strip = handedOut_; strip < requested_; ++strip)
        xcb_discard_reply(connection_, segment_ ? sharedCookies_[strip % SLOTS].sequence
                                                : cookies_[strip % SLOTS].sequence);
    if (segment_) xcb_shm_detach(connection_, segment_);
    if (shared_) ::munmap(shared_, slotBytes_ * SLOTS);
}

// Each failure returns before segment_ is set, and the reader carries on with ordinary image
// requests.
void StripReader::attachSharedMemory() {
    const std::size_t bytes = slotBytes_ * SLOTS;
    const int descriptor = ::memfd_create("caselume-screencapture", MFD_CLOEXEC);
    if (descriptor < 0) return;
    void* memory = MAP_FAILED;
    if (::ftruncate(descriptor, off_t(bytes)) == 0)
        memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (memory == MAP_FAILED) {
        ::close(descriptor);
        return;
    }
    // Sending the descriptor closes it; the mapping stays.
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    // The checked request waits for the server's answer, so a refusal is known before any strip
    // relies on the segment.
    if (Reply<xcb_generic_error_t> error(
            xcb_request_check(connection_, xcb_shm_attach_fd_checked(connection_, segment, descriptor, 0)));
        error) {
        ::munmap(memory, bytes);
        return;
    }
    segment_ = segment;
    shared_ = static_cast<std::uint8_t*>(memory);
}

// The last strip takes what remains: with 34 rows a strip and a height of 1080, strip 31 has 1080
// - 1054 = 26 rows.
int StripReader::rowsOf(int strip) const {
    return std::min(rowsPerStrip_, area_.height - strip * rowsPerStrip_);
}

// Strips must be requested in order, since requested_ serves as both the count and the next
// number. The casts assume that the area fits the protocol's 16-bit fields.
void StripReader::request(int strip) {
    const int top = area_.y + strip * rowsPerStrip_;
    const int slot = strip % SLOTS;
    if (segment_)
        sharedCookies_[slot] = xcb_shm_get_image(
            connection_, drawable_, int16_t(area_.x), int16_t(top), uint16_t(area_.width),
            uint16_t(rowsOf(strip)), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, uint32_t(slot * slotBytes_));
    else
        cookies_[slot] = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable_, int16_t(area_.x),
                                       int16_t(top), uint16_t(area_.width), uint16_t(rowsOf(strip)), ~0u);
    requested_ = strip + 1;
}

// The strip returned is valid until the next call, which may free its reply, reuse its slot or
// overwrite converted_.
std::variant<Strip, std::string> StripReader::next() {
    if (handedOut_ >= strips_) return std::string("the X server gave too few pixels");
    const int strip = handedOut_++;
    const int slot = strip % SLOTS;
    // The strip handed out before is done with: its slot takes the one after this.
    current_.reset();
    // Equality means that the strip about to be read is the last one requested, so the following
    // one is asked for before waiting.
    if (requested_ < strips_ && requested_ == strip + 1) request(requested_);

    const int rows = rowsOf(strip);
    const std::size_t bytes = std::size_t(area_.width) * 4 * std::size_t(rows);
    const std::string refused("the X server refused to give the pixels");
    const uint8_t* data = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (segment_) {
        Reply<xcb_shm_get_image_reply_t> reply(
            xcb_shm_get_image_reply(connection_, sharedCookies_[slot], &error));
        free(error);
        if (!reply) return refused;
        // The size is checked before the slot is used, as a short answer would leave part of it
        // unwritten.
        if (reply->size < bytes) return std::string("the X server gave too few pixels");
        data = shared_ + std::size_t(slot) * slotBytes_;
    } else {
        // Here the pixels lie inside the reply, so it's kept in current_ while the caller uses
        // them. The shared memory reply holds no pixels and can go at once.
        current_.reset(xcb_get_image_reply(connection_, cookies_[slot], &error));
        free(error);
        if (!current_) return refused;
        if (std::size_t(xcb_get_image_data_length(current_.get())) < bytes)
            return std::string("the X server gave too few pixels");
        data = xcb_get_image_data(current_.get());
    }
    if (native_) return Strip{reinterpret_cast<const std::uint32_t*>(data), rows};
    convertPixels(data, converted_.data(), std::size_t(area_.width) * std::size_t(rows), format_);
    return Strip{converted_.data(), rows};
}
