/*
 * Reads an area of the root window through a shared memory segment that the X server writes into.
 * openScreenRegionGrabber() checks the region, the connection, the extension and the pixel format,
 * then hands the connection to a ShmRegionGrabber, whose attach() must succeed before grab() is
 * called. grab() clips the area to the root's present size and returns either an image over the
 * shared memory or one filled up with black. ScreenRegionReader keeps a grabber open between reads
 * and hands out deep copies.
 */
#include "platform/ScreenRegionGrabber.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace {

// xcb allocates replies with malloc(), so they are released with free(), not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The root's pixels are 32 bits, little-endian, red in bits 16-23, green 8-15, blue
// 0-7: byte for byte what QImage::Format_RGB32 holds, once the padding byte is set.
bool rootIsBgrx(xcb_connection_t* connection, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    int bitsPerPixel = 0;
    // A pixel of depth 24 may take 24 or 32 bits in memory, so the size is looked up in the
    // server's format for the root's depth.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == screen->root_depth) bitsPerPixel = format.data->bits_per_pixel;
    if (bitsPerPixel != 32) return false;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
            if (type.data->visual_id == screen->root_visual)
                return type.data->red_mask == 0xff0000 && type.data->green_mask == 0xff00 &&
                       type.data->blue_mask == 0xff;
    return false;
}

// Overwrites whatever the top byte of each pixel holds: 0x00336699 becomes 0xff336699.
void makeOpaque(uchar* bytes, qsizetype pixels) {
    auto* words = reinterpret_cast<quint32*>(bytes);
    for (qsizetype i = 0; i < pixels; ++i)
        words[i] |= 0xff000000u;
}

class ShmRegionGrabber : public ScreenRegionGrabber {
  public:
    // Takes over `connection`, which the destructor closes.
    ShmRegionGrabber(xcb_connection_t* connection, xcb_screen_t* screen, const QRect& region)
        : connection_(connection)
        , root_(screen->root)
        , region_(region) {}

    ~ShmRegionGrabber() override {
        // An image that grab() made over the shared memory is invalid once this has run. The two
        // tests let a grabber whose attach() stopped half way be destroyed too.
        if (attached_) xcb_shm_detach(connection_, segment_);
        if (memory_) shmdt(memory_);
        xcb_disconnect(connection_);
    }

    // Sets up shared memory big enough for the whole region.
    QString attach() {
        // Widened before multiplying so that int cannot overflow. At four bytes a pixel, 1920 by
        // 1080 takes 8294400 bytes.
        const size_t bytes = size_t(region_.width()) * size_t(region_.height()) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return QStringLiteral("no shared memory for the screen area");
        void* memory = shmat(id, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            // A segment outlives the process that made it unless it is marked for removal.
            shmctl(id, IPC_RMID, nullptr);
            return QStringLiteral("no shared memory for the screen area");
        }
        memory_ = static_cast<uchar*>(memory);
        segment_ = xcb_generate_id(connection_);
        // Waits until the server has attached the segment or refused, so the id is not marked for
        // removal before the server has looked it up.
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_shm_attach_checked(connection_, segment_, uint32_t(id), 0));
        // Marked for removal now: it goes once both sides have let go of it.
        shmctl(id, IPC_RMID, nullptr);
        // The mapping stays in `memory_` for the destructor to undo; `attached_` stays false, so
        // nothing is detached.
        if (error) {
            free(error);
            return QStringLiteral("the X server cannot share memory with this program");
        }
        attached_ = true;
        return {};
    }

    QImage grab() override {
        // Asked at each grab, since the root can change size and the server refuses an area that
        // reaches outside it.
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
        if (!geometry) return {};
        const QRect visible = region_.intersected(QRect(0, 0, geometry->width, geometry->height));
        if (visible.isEmpty()) return {};
        // The visible part is never larger than the region the segment was sized for. Its rows
        // arrive packed, four bytes a pixel.
        auto cookie = xcb_shm_get_image(connection_, root_, int16_t(visible.x()), int16_t(visible.y()),
                                        uint16_t(visible.width()), uint16_t(visible.height()), ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection_, cookie, &error));
        if (!reply) {
            // `error` is null when the connection itself broke, which free() accepts.
            free(error);
            return {};
        }
        makeOpaque(memory_, qsizetype(visible.width()) * visible.height());
        if (visible == region_)
            return QImage(memory_, region_.width(), region_.height(), region_.width() * 4, QImage::Format_RGB32);

        // Part of the area is off the root: the rest is black.
        QImage image(region_.size(), QImage::Format_RGB32);
        if (image.isNull()) return {};
        image.fill(Qt::black);
        // For a region from x -100, 300 wide, 200 columns are visible and land 100 columns in. The
        // source rows are then 800 bytes apart, the image's 1200.
        const int left = visible.x() - region_.x();
        for (int row = 0; row < visible.height(); ++row)
            std::memcpy(image.scanLine(visible.y() - region_.y() + row) + left * 4,
                        memory_ + qsizetype(row) * visible.width() * 4, size_t(visible.width()) * 4);
        return image;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    QRect region_;
    uchar* memory_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    bool attached_ = false;
};

} // namespace

std::unique_ptr<ScreenRegionGrabber> openScreenRegionGrabber(const QRect& region, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return nullptr;
    };
    if (region.isEmpty()) return fail(QStringLiteral("the screen area is empty"));
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even on failure, and that has to be released as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return fail(QStringLiteral("no X server to read the screen from"));
    }
    xcb_screen_t* screen = nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem; ++i, xcb_screen_next(&screens))
        if (i == screenNumber) screen = screens.data;
    // This reply belongs to xcb's cache and must not be freed.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!screen || !shm || !shm->present) {
        xcb_disconnect(connection);
        return fail(QStringLiteral("the X server does not share memory (MIT-SHM)"));
    }
    if (!rootIsBgrx(connection, screen)) {
        xcb_disconnect(connection);
        return fail(QStringLiteral("the screen's pixel format is not supported"));
    }
    if (!region.intersects(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels))) {
        xcb_disconnect(connection);
        return fail(QStringLiteral("the screen area lies outside the screen"));
    }
    // From here the grabber owns the connection: when attach() fails, destroying the grabber
    // disconnects, so there is no separate disconnect as in the checks above.
    auto grabber = std::make_unique<ShmRegionGrabber>(connection, screen, region);
    if (const QString reason = grabber->attach(); !reason.isEmpty()) return fail(reason);
    return grabber;
}

std::optional<QImage> ScreenRegionReader::read(const QRect& region) {
    // A failed read leaves no grabber, so the next one opens again even for the same region.
    if (!grabber_ || region != region_) {
        // Releases the old connection and memory before new ones are made.
        grabber_.reset();
        region_ = region;
        grabber_ = openScreenRegionGrabber(region);
        if (!grabber_) return std::nullopt;
    }
    QImage image = grabber_->grab();
    if (image.isNull()) {
        grabber_.reset();
        return std::nullopt;
    }
    // The grab may share the grabber's memory, which the next grab overwrites.
    return image.copy();
}
