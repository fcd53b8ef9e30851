#include "screencapture/ScreenGrab.h"

#include "screencapture/CaptureRequest.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Runs `action` when the scope ends.
template <typename Action> class AtExit {
  public:
    explicit AtExit(Action action)
        : action_(std::move(action)) {}
    ~AtExit() { action_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

  private:
    Action action_;
};

// Each xcb_get_image reply stays below this many bytes; bigger areas go in strips.
constexpr int STRIP_BYTES = 16 * 1024 * 1024;

// A window's client repaints what the redirection uncovered: the picture is taken once
// nothing has been drawn into the window for QUIET, or at the latest after REPAINT_LIMIT.
constexpr std::chrono::milliseconds QUIET{60};
constexpr std::chrono::milliseconds REPAINT_LIMIT{600};

constexpr std::uint32_t OPAQUE_BLACK = 0xff000000u;

std::string numbered(const char* text, std::uint32_t number) {
    return text + std::to_string(number);
}

struct PixelFormat {
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
    int alphaShift = -1; // -1: the pixel has no alpha
    bool bigEndian = false;

    // Already this program's 0xAARRGGBB words: no pixel needs taking apart.
    bool isNative() const {
        return redShift == 16 && greenShift == 8 && blueShift == 0 && (alphaShift == -1 || alphaShift == 24) &&
               bigEndian == (std::endian::native == std::endian::big);
    }
};

// Where the 8 bits of a channel sit in a 32-bit pixel; -1 when the mask is not 8 bits in a row.
int channelShift(uint32_t mask) {
    if (mask == 0) return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xff ? shift : -1;
}

const xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id) {
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
            if (type.data->visual_id == id) return type.data;
    return nullptr;
}

// The layout of a pixel of `depth` drawn with `visual`, as xcb_get_image gives it.
std::variant<PixelFormat, std::string> pixelFormat(xcb_connection_t* connection, xcb_screen_t* screen, int depth,
                                                   xcb_visualid_t visualId) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    int bitsPerPixel = 0;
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
        if (depth == 32) format.alphaShift = channelShift(~colours);
    }
    if (bitsPerPixel != 32 || !visual || format.redShift < 0 || format.greenShift < 0 || format.blueShift < 0 ||
        (depth == 32 && format.alphaShift < 0))
        return "the pixel format (depth " + std::to_string(depth) + ") is not supported";
    format.bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return format;
}

// `count` pixels of `format` at `source` as words at `target`, which may be `source`
// itself. With alpha in the format, the pixels go in as they are (premultiplied, if the
// client kept to the convention); without, opaque.
void convertPixels(const uint8_t* source, uint32_t* target, int count, const PixelFormat& format) {
    if (format.isNative()) {
        if (static_cast<const void*>(source) != target) std::memcpy(target, source, std::size_t(count) * 4);
        if (format.alphaShift == -1)
            for (int x = 0; x < count; ++x)
                target[x] |= OPAQUE_BLACK;
        return;
    }
    for (int x = 0; x < count; ++x) {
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

// Whether the X server can write pixels straight into this process's memory: it runs on
// this machine (a local socket) and takes shared memory as a descriptor.
bool sharedMemoryUsable(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_UNIX)
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present) return false;
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    // Segments passed as descriptors came with version 1.2.
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

// Reads the whole of `image` from `area` of `drawable` through the image's shared memory.
// False when the server would not: the pixels are then still to be read.
bool readShared(xcb_connection_t* connection, xcb_drawable_t drawable, const Rect& area, Image& image) {
    // Sending the descriptor closes it: the server gets a copy of the image's own.
    const int descriptor = ::fcntl(image.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return false;
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_shm_attach_fd(connection, segment, descriptor, 0);
    const auto cookie = xcb_shm_get_image(connection, drawable, int16_t(area.x), int16_t(area.y),
                                          uint16_t(area.width), uint16_t(area.height), ~0u,
                                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0);
    xcb_shm_detach(connection, segment);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection, cookie, &error));
    free(error);
    return reply && reply->size >= image.bytes();
}

// Reads `area` of `drawable` (its own coordinates) into `image`, of the area's size.
// `sharedMemory`: the server may write into a shareable image itself.
std::optional<std::string> readPixels(xcb_connection_t* connection, xcb_drawable_t drawable, const Rect& area,
                                      const PixelFormat& format, Image& image, bool sharedMemory) {
    if (sharedMemory && image.descriptor() >= 0 && readShared(connection, drawable, area, image)) {
        for (int y = 0; y < image.height(); ++y)
            convertPixels(reinterpret_cast<const uint8_t*>(image.row(y)), image.row(y), image.width(), format);
        return std::nullopt;
    }
    const int stride = area.width * 4;
    const int rowsPerStrip = std::max(1, STRIP_BYTES / stride);
    for (int top = area.y; top < area.bottom(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, area.bottom() - top);
        auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x), int16_t(top),
                                    uint16_t(area.width), uint16_t(rows), ~0u);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection, cookie, &error));
        if (!reply) {
            free(error);
            return std::string("the X server refused to give the pixels");
        }
        const uint8_t* data = xcb_get_image_data(reply.get());
        if (xcb_get_image_data_length(reply.get()) < stride * rows)
            return std::string("the X server gave too few pixels");
        for (int row = 0; row < rows; ++row)
            convertPixels(data + std::size_t(row) * std::size_t(stride), image.row(top - area.y + row), area.width,
                          format);
    }
    return std::nullopt;
}

// A depth-32 window's pixels keep their alpha only where a compositing manager shows the
// window see-through (`composited`; without one the screen shows the colours as they
// are, alpha ignored), when they are what compositors take them for, premultiplied ARGB,
// and some are not opaque. Clients that draw into such a window without minding alpha
// leave values that would make the picture wrongly see-through: those pictures, and
// wholly opaque ones, come out opaque.
void settleAlpha(Image& image, bool composited) {
    bool translucent = false;
    bool premultiplied = composited;
    for (int y = 0; y < image.height() && premultiplied; ++y) {
        const uint32_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t alpha = row[x] >> 24;
            if (((row[x] >> 16) & 0xff) > alpha || ((row[x] >> 8) & 0xff) > alpha || (row[x] & 0xff) > alpha) {
                premultiplied = false;
                break;
            }
            translucent = translucent || alpha != 0xff;
        }
    }
    if (premultiplied && translucent) {
        image.setHasAlpha(true);
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] |= OPAQUE_BLACK;
    }
    image.setHasAlpha(false);
}

// The part `area` (root coordinates) of the root window, which must lie on it, opaque.
std::variant<Image, std::string> readRoot(xcb_connection_t* connection, xcb_screen_t* screen, const Rect& area,
                                          bool sharedMemory) {
    const auto format = pixelFormat(connection, screen, screen->root_depth, screen->root_visual);
    if (const auto* error = std::get_if<std::string>(&format)) return "the screen's " + *error;
    Image image(area.size(), sharedMemory);
    if (image.isNull()) return std::string("not enough memory for the picture");
    if (auto error =
            readPixels(connection, screen->root, area, std::get<PixelFormat>(format), image, sharedMemory))
        return *error;
    return image;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.data()), nullptr));
    return atom ? atom->atom : XCB_NONE;
}

struct WindowFrame {
    xcb_window_t topLevel = XCB_NONE;
    Rect bounds;     // root coordinates, border and frame extents included
    Margins extents; // the manager's frame drawn outside topLevel (non-reparenting managers)
    xcb_visualid_t visual = 0;
};

std::variant<WindowFrame, std::string> windowFrame(xcb_connection_t* connection, xcb_screen_t* screen,
                                                   xcb_window_t window) {
    const std::string noWindow = numbered("no such window: ", window);
    // The top-level ancestor is the manager's frame when it reparents, else the window.
    xcb_window_t topLevel = window;
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, topLevel), nullptr));
        if (!tree || tree->root != screen->root) return noWindow;
        if (topLevel == screen->root) return noWindow;
        if (tree->parent == screen->root || tree->parent == XCB_NONE) break;
        topLevel = tree->parent;
    }

    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, topLevel), nullptr));
    if (!attributes) return noWindow;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return numbered("the window is not on screen: ", window);
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, topLevel), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, topLevel, screen->root, 0, 0), nullptr));
    if (!geometry || !origin) return noWindow;
    const int border = geometry->border_width;
    WindowFrame frame;
    frame.topLevel = topLevel;
    frame.visual = attributes->visual;
    frame.bounds = {origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                    geometry->height + 2 * border};

    if (topLevel == window) {
        const xcb_atom_t atom = internAtom(connection, "_NET_FRAME_EXTENTS");
        if (atom != XCB_NONE) {
            Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
            if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
                const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
                // A manager's frame is never wider than this; larger values are nonsense.
                const auto side = [](uint32_t v) { return int(std::min<uint32_t>(v, 1024)); };
                frame.extents = {side(value[0]), side(value[2]), side(value[1]), side(value[3])};
                frame.bounds = frame.bounds.marginsAdded(frame.extents);
            }
        }
    }
    return frame;
}

bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

bool compositeUsable(xcb_connection_t* connection) {
    if (!extensionPresent(connection, &xcb_composite_id)) return false;
    // Naming a window's pixmap came with version 0.2.
    Reply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        connection,
        xcb_composite_query_version(connection, XCB_COMPOSITE_MAJOR_VERSION, XCB_COMPOSITE_MINOR_VERSION),
        nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

// A compositing manager keeps every top-level window's storage up to date.
bool compositingManagerRuns(xcb_connection_t* connection, int screenNumber) {
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S" + std::to_string(screenNumber));
    if (selection == XCB_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

// Without a compositing manager, a window's storage starts as a copy of the screen where
// it stands, overlapping windows and all; its client then repaints what was hidden. This
// waits until drawing into `window` has stopped for a while. `damage` watches it, or is
// XCB_NONE where the extension is missing.
void waitForRepaint(xcb_connection_t* connection, xcb_damage_damage_t damage) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastDrawn = start;
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
    const int notify = damage != XCB_NONE ? damageExtension->first_event + XCB_DAMAGE_NOTIFY : -1;
    xcb_flush(connection);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == notify) {
                lastDrawn = Clock::now();
                // Until the damage is taken away, no further drawing is reported.
                xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
                xcb_flush(connection);
            }
            free(event);
        }
        const auto now = Clock::now();
        const auto wait = std::min(lastDrawn + QUIET, start + REPAINT_LIMIT) - now;
        if (wait <= Clock::duration::zero() || xcb_connection_has_error(connection)) return;
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    }
}

// Whether the storage made for `frame.topLevel` by redirecting it would start with
// anything but the window itself: a part off the screen, or a window above it over it
// (its bounding box: shapes are not looked at).
bool partlyHidden(xcb_connection_t* connection, xcb_screen_t* screen, const WindowFrame& frame) {
    if (!Rect{0, 0, screen->width_in_pixels, screen->height_in_pixels}.contains(frame.bounds)) return true;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr));
    if (!tree) return true;
    // Bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int above = 0;
    while (above < count && children[above] != frame.topLevel)
        ++above;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = above + 1; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(connection, children[i]));
        geometries.push_back(xcb_get_geometry(connection, children[i]));
    }
    bool hidden = above == count;
    for (size_t i = 0; i < attributes.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attribute(
            xcb_get_window_attributes_reply(connection, attributes[i], nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometries[i], nullptr));
        if (hidden || !attribute || !geometry) continue;
        if (attribute->map_state != XCB_MAP_STATE_VIEWABLE || attribute->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const int border = geometry->border_width;
        hidden = Rect{geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border}
                     .intersects(frame.bounds);
    }
    return hidden;
}

// The whole of `frame.topLevel`, border included, from its own storage.
std::variant<Image, std::string> readWindowStorage(xcb_connection_t* connection, xcb_screen_t* screen,
                                                   int screenNumber, const WindowFrame& frame, bool sharedMemory) {
    const xcb_window_t window = frame.topLevel;
    xcb_damage_damage_t damage = XCB_NONE;
    const bool composited = compositingManagerRuns(connection, screenNumber);
    const bool repaints = !composited && partlyHidden(connection, screen, frame);
    if (repaints && extensionPresent(connection, &xcb_damage_id)) {
        Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            connection, xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (version) {
            damage = xcb_generate_id(connection);
            xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
    }
    const AtExit destroyDamage([&] {
        if (damage != XCB_NONE) xcb_damage_destroy(connection, damage);
    });

    const std::string unavailable = numbered("the window's contents are not to be had: ", frame.topLevel);
    // Automatic: the server keeps showing the window on the screen as before. The
    // redirection is this connection's own and ends with it at the latest.
    if (Reply<xcb_generic_error_t> error(xcb_request_check(
            connection,
            xcb_composite_redirect_window_checked(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        error)
        return numbered("the X server would not keep the window's contents: ", frame.topLevel);
    const AtExit unredirect(
        [&] { xcb_composite_unredirect_window(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC); });

    if (repaints) waitForRepaint(connection, damage);

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    if (Reply<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, window, pixmap)));
        error)
        return unavailable;
    const AtExit freePixmap([&] { xcb_free_pixmap(connection, pixmap); });

    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, pixmap), nullptr));
    if (!geometry) return unavailable;
    const Size size{geometry->width, geometry->height};
    if (!withinOutputLimits(size)) return beyondOutputLimitsMessage(size);
    const auto format = pixelFormat(connection, screen, geometry->depth, frame.visual);
    if (const auto* error = std::get_if<std::string>(&format)) return "the window's " + *error;

    Image image(size, sharedMemory);
    if (image.isNull()) return std::string("not enough memory for the picture");
    if (auto error = readPixels(connection, pixmap, Rect{0, 0, size.width, size.height},
                                std::get<PixelFormat>(format), image, sharedMemory))
        return *error;
    settleAlpha(image, composited);
    return image;
}

// Copies `source` into `target` with its top left at `at`, what falls outside left out.
void copyInto(const Image& source, Image& target, Point at) {
    const Rect placed = Rect{at.x, at.y, source.width(), source.height()}.intersected(
        Rect{0, 0, target.width(), target.height()});
    for (int y = placed.y; y < placed.bottom(); ++y)
        std::memcpy(target.row(y) + placed.x, source.row(y - at.y) + (placed.x - at.x), std::size_t(placed.width) * 4);
}

} // namespace

std::variant<Grab, std::string> grabRegion(xcb_connection_t* connection, xcb_screen_t* screen,
                                           const Rect& region) {
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    if (!withinOutputLimits(region.size())) return beyondOutputLimitsMessage(region.size());
    const Rect visible = region.intersected(Rect{0, 0, screen->width_in_pixels, screen->height_in_pixels});
    if (visible.isEmpty()) return std::string("the region lies outside the screen");
    auto image = readRoot(connection, screen, visible, sharedMemoryUsable(connection));
    if (auto* error = std::get_if<std::string>(&image)) return *error;
    return Grab{region.size(), std::get<Image>(std::move(image)),
                Point{visible.x - region.x, visible.y - region.y}};
}

std::variant<Grab, std::string> grabWindow(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber,
                                           xcb_window_t window) {
    xcb_prefetch_extension_data(connection, &xcb_composite_id);
    xcb_prefetch_extension_data(connection, &xcb_damage_id);
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    const auto found = windowFrame(connection, screen, window);
    if (const auto* error = std::get_if<std::string>(&found)) return *error;
    const WindowFrame& frame = std::get<WindowFrame>(found);
    const Rect root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    const bool sharedMemory = sharedMemoryUsable(connection);

    if (!compositeUsable(connection)) {
        // Whatever overlaps the window is in the picture: the caller hides its own first.
        const Rect onScreen = frame.bounds.intersected(root);
        if (onScreen.isEmpty()) return numbered("the window is not on screen: ", window);
        if (!withinOutputLimits(onScreen.size())) return beyondOutputLimitsMessage(onScreen.size());
        auto image = readRoot(connection, screen, onScreen, sharedMemory);
        if (auto* error = std::get_if<std::string>(&image)) return *error;
        return Grab{onScreen.size(), std::get<Image>(std::move(image)), {}};
    }

    if (!withinOutputLimits(frame.bounds.size())) return beyondOutputLimitsMessage(frame.bounds.size());
    auto stored = readWindowStorage(connection, screen, screenNumber, frame, sharedMemory);
    if (auto* error = std::get_if<std::string>(&stored)) return *error;
    Image windowImage = std::get<Image>(std::move(stored));
    if (frame.extents.isNull()) {
        const Size size = windowImage.size();
        return Grab{size, std::move(windowImage), {}};
    }

    // A manager that does not reparent draws its frame on the screen only: the frame comes
    // from the root, the window inside it from its storage.
    Image picture(frame.bounds.size(), false);
    if (picture.isNull()) return std::string("not enough memory for the picture");
    for (int y = 0; y < picture.height(); ++y)
        std::fill_n(picture.row(y), picture.width(), OPAQUE_BLACK);
    const Rect onScreen = frame.bounds.intersected(root);
    if (!onScreen.isEmpty()) {
        auto around = readRoot(connection, screen, onScreen, sharedMemory);
        if (auto* error = std::get_if<std::string>(&around)) return *error;
        copyInto(std::get<Image>(around), picture, Point{onScreen.x - frame.bounds.x, onScreen.y - frame.bounds.y});
    }
    copyInto(windowImage, picture, Point{frame.extents.left, frame.extents.top});
    picture.setHasAlpha(windowImage.hasAlpha());
    const Size size = picture.size();
    return Grab{size, std::move(picture), {}};
}
