#include "screencapture/ScreenGrab.h"

#include "screencapture/CaptureRequest.h"
#include "screencapture/Image.h"
#include "screencapture/PixelReader.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <poll.h>

namespace {

// A window's client repaints what the redirection uncovered: the picture is taken once
// nothing has been drawn into the window for QUIET, or at the latest after REPAINT_LIMIT.
constexpr std::chrono::milliseconds QUIET{60};
constexpr std::chrono::milliseconds REPAINT_LIMIT{600};

constexpr std::uint32_t OPAQUE_BLACK = 0xff000000u;

std::string numbered(const char* text, std::uint32_t number) {
    return text + std::to_string(number);
}

// A picture held whole, handed out as one strip.
class ImagePixels : public PixelSource {
  public:
    explicit ImagePixels(Image image)
        : image_(std::move(image)) {}
    std::variant<Strip, std::string> next() override {
        if (handedOut_) return std::string("the X server gave too few pixels");
        handedOut_ = true;
        return Strip{image_.row(0), image_.height()};
    }

  private:
    Image image_;
    bool handedOut_ = false;
};

// Reads `area` of `drawable` (its own coordinates) whole into `image`, of the area's
// size; opaque unless the format has alpha.
std::optional<std::string> readImage(xcb_connection_t* connection, xcb_drawable_t drawable, const Rect& area,
                                     const PixelFormat& format, bool sharedMemory, Image& image) {
    StripReader reader(connection, drawable, area, format, sharedMemory);
    for (int y = 0; y < area.height;) {
        auto next = reader.next();
        if (auto* error = std::get_if<std::string>(&next)) return *error;
        const Strip strip = std::get<Strip>(next);
        for (int row = 0; row < strip.rows; ++row, ++y) {
            std::uint32_t* target = image.row(y);
            std::memcpy(target, strip.words + std::size_t(row) * std::size_t(area.width),
                        std::size_t(area.width) * 4);
            if (!format.hasAlpha())
                for (int x = 0; x < area.width; ++x)
                    target[x] |= OPAQUE_BLACK;
        }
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
            if (((row[x] >> 16) & 0xff) > alpha || ((row[x] >> 8) & 0xff) > alpha ||
                (row[x] & 0xff) > alpha) {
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

// The root window's pixel format, or why it is not one this program reads.
std::variant<PixelFormat, std::string> rootFormat(xcb_connection_t* connection, xcb_screen_t* screen) {
    auto format = pixelFormat(connection, screen, screen->root_depth, screen->root_visual);
    if (const auto* error = std::get_if<std::string>(&format)) return "the screen's " + *error;
    return format;
}

// The part `area` (root coordinates) of the root window, which must lie on it, opaque,
// as the part of a picture of `size` at `at`; read as it is encoded.
std::variant<Grab, std::string> streamRoot(xcb_connection_t* connection, xcb_screen_t* screen,
                                           const Rect& area, Size size, Point at, bool sharedMemory) {
    const auto format = rootFormat(connection, screen);
    if (const auto* error = std::get_if<std::string>(&format)) return *error;
    return Grab{size, Rect{at.x, at.y, area.width, area.height}, false,
                std::make_unique<StripReader>(connection, screen->root, area, std::get<PixelFormat>(format),
                                              sharedMemory)};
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

    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, topLevel), nullptr));
    if (!attributes) return noWindow;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return numbered("the window is not on screen: ", window);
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
        if (attribute->map_state != XCB_MAP_STATE_VIEWABLE ||
            attribute->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const int border = geometry->border_width;
        hidden = Rect{geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border}
                     .intersects(frame.bounds);
    }
    return hidden;
}

// A window redirected to storage of its own, and the pixmap that names the storage; the
// redirection ends and the pixmap is freed with this. The redirection is automatic: the
// server keeps showing the window on the screen as before.
class WindowStorage {
  public:
    WindowStorage(xcb_connection_t* connection, xcb_window_t window)
        : connection_(connection)
        , window_(window) {}
    ~WindowStorage() {
        if (pixmap_ != XCB_NONE) xcb_free_pixmap(connection_, pixmap_);
        if (redirected_)
            xcb_composite_unredirect_window(connection_, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        if (damage_ != XCB_NONE) xcb_damage_destroy(connection_, damage_);
    }
    WindowStorage(const WindowStorage&) = delete;
    WindowStorage& operator=(const WindowStorage&) = delete;

    // Has drawing into the window reported, where the Damage extension is there.
    void watchDrawing() {
        if (!extensionPresent(connection_, &xcb_damage_id)) return;
        Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            connection_,
            xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (!version) return;
        damage_ = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage_, window_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    }
    // The redirection is this connection's own and ends with it at the latest.
    bool redirect() {
        Reply<xcb_generic_error_t> error(xcb_request_check(
            connection_,
            xcb_composite_redirect_window_checked(connection_, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        redirected_ = !error;
        return redirected_;
    }
    bool namePixmap() {
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        Reply<xcb_generic_error_t> error(xcb_request_check(
            connection_, xcb_composite_name_window_pixmap_checked(connection_, window_, pixmap)));
        if (!error) pixmap_ = pixmap;
        return !error;
    }

    xcb_damage_damage_t damage() const { return damage_; }
    xcb_pixmap_t pixmap() const { return pixmap_; }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_damage_damage_t damage_ = XCB_NONE;
    bool redirected_ = false;
    xcb_pixmap_t pixmap_ = XCB_NONE;
};

// A window's storage read as it is encoded.
class WindowPixels : public PixelSource {
  public:
    WindowPixels(std::unique_ptr<WindowStorage> storage, std::unique_ptr<StripReader> reader)
        : storage_(std::move(storage))
        , reader_(std::move(reader)) {}
    std::variant<Strip, std::string> next() override { return reader_->next(); }

  private:
    std::unique_ptr<WindowStorage> storage_;
    std::unique_ptr<StripReader> reader_; // reads from the storage: ends first
};

// The whole of `frame.topLevel`, border included, from its own storage: streamed where
// it comes out opaque and `whole` is false, else held whole in a picture.
std::variant<Grab, std::string> readWindowStorage(xcb_connection_t* connection, xcb_screen_t* screen,
                                                  int screenNumber, const WindowFrame& frame,
                                                  bool sharedMemory, bool whole) {
    const bool composited = compositingManagerRuns(connection, screenNumber);
    const bool repaints = !composited && partlyHidden(connection, screen, frame);
    auto storage = std::make_unique<WindowStorage>(connection, frame.topLevel);
    if (repaints) storage->watchDrawing();
    if (!storage->redirect())
        return numbered("the X server would not keep the window's contents: ", frame.topLevel);
    if (repaints) waitForRepaint(connection, storage->damage());

    const std::string unavailable = numbered("the window's contents are not to be had: ", frame.topLevel);
    if (!storage->namePixmap()) return unavailable;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, storage->pixmap()), nullptr));
    if (!geometry) return unavailable;
    const Size size{geometry->width, geometry->height};
    if (!withinOutputLimits(size)) return beyondOutputLimitsMessage(size);
    const auto found = pixelFormat(connection, screen, geometry->depth, frame.visual);
    if (const auto* error = std::get_if<std::string>(&found)) return "the window's " + *error;
    const PixelFormat& format = std::get<PixelFormat>(found);
    const Rect area{0, 0, size.width, size.height};

    // Without alpha in its pixels the window comes out opaque, whatever else holds.
    if (!format.hasAlpha() && !whole) {
        auto reader =
            std::make_unique<StripReader>(connection, storage->pixmap(), area, format, sharedMemory);
        return Grab{size, area, false, std::make_unique<WindowPixels>(std::move(storage), std::move(reader))};
    }
    Image image(size);
    if (image.isNull()) return std::string("not enough memory for the picture");
    if (auto error = readImage(connection, storage->pixmap(), area, format, sharedMemory, image))
        return *error;
    settleAlpha(image, composited);
    const bool alpha = image.hasAlpha();
    return Grab{size, area, alpha, std::make_unique<ImagePixels>(std::move(image))};
}

// Copies the picture of `size` held at `words` into `target` with its top left at `at`,
// what falls outside left out.
void copyInto(const std::uint32_t* words, Size size, Image& target, Point at) {
    const Rect placed =
        Rect{at.x, at.y, size.width, size.height}.intersected(Rect{0, 0, target.width(), target.height()});
    for (int y = placed.y; y < placed.bottom(); ++y)
        std::memcpy(target.row(y) + placed.x,
                    words + std::size_t(y - at.y) * std::size_t(size.width) + std::size_t(placed.x - at.x),
                    std::size_t(placed.width) * 4);
}

} // namespace

std::variant<Grab, std::string> grabRegion(xcb_connection_t* connection, xcb_screen_t* screen,
                                           const Rect& region) {
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    if (!withinOutputLimits(region.size())) return beyondOutputLimitsMessage(region.size());
    const Rect visible = region.intersected(Rect{0, 0, screen->width_in_pixels, screen->height_in_pixels});
    if (visible.isEmpty()) return std::string("the region lies outside the screen");
    return streamRoot(connection, screen, visible, region.size(),
                      Point{visible.x - region.x, visible.y - region.y}, sharedMemoryUsable(connection));
}

std::variant<Grab, std::string> grabWindow(xcb_connection_t* connection, xcb_screen_t* screen,
                                           int screenNumber, xcb_window_t window) {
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
        return streamRoot(connection, screen, onScreen, onScreen.size(), Point{}, sharedMemory);
    }

    if (!withinOutputLimits(frame.bounds.size())) return beyondOutputLimitsMessage(frame.bounds.size());
    const bool framedOnScreen = !frame.extents.isNull();
    auto stored = readWindowStorage(connection, screen, screenNumber, frame, sharedMemory, framedOnScreen);
    if (auto* error = std::get_if<std::string>(&stored)) return *error;
    if (!framedOnScreen) return std::get<Grab>(std::move(stored));

    // A manager that does not reparent draws its frame on the screen only: the frame comes
    // from the root, the window inside it from its storage.
    Grab windowGrab = std::get<Grab>(std::move(stored));
    auto windowPixels = windowGrab.pixels->next();
    if (auto* error = std::get_if<std::string>(&windowPixels)) return *error;
    Image picture(frame.bounds.size());
    if (picture.isNull()) return std::string("not enough memory for the picture");
    for (int y = 0; y < picture.height(); ++y)
        std::fill_n(picture.row(y), picture.width(), OPAQUE_BLACK);
    const Rect onScreen = frame.bounds.intersected(root);
    if (!onScreen.isEmpty()) {
        const auto format = rootFormat(connection, screen);
        if (const auto* error = std::get_if<std::string>(&format)) return *error;
        Image around(onScreen.size());
        if (around.isNull()) return std::string("not enough memory for the picture");
        if (auto error = readImage(connection, screen->root, onScreen, std::get<PixelFormat>(format),
                                   sharedMemory, around))
            return *error;
        copyInto(around.row(0), around.size(), picture,
                 Point{onScreen.x - frame.bounds.x, onScreen.y - frame.bounds.y});
    }
    // The window's picture, held whole, comes as one strip.
    copyInto(std::get<Strip>(windowPixels).words, windowGrab.size, picture,
             Point{frame.extents.left, frame.extents.top});
    const Size size = picture.size();
    return Grab{size, Rect{0, 0, size.width, size.height}, windowGrab.alpha,
                std::make_unique<ImagePixels>(std::move(picture))};
}
