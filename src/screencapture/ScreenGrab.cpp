#include "screencapture/ScreenGrab.h"

#include "screencapture/CaptureRequest.h"

#include <QMargins>
#include <QPainter>
#include <QScopeGuard>
#include <QtEndian>

#include <xcb/composite.h>
#include <xcb/damage.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Each xcb_get_image reply stays below this many bytes; bigger areas go in strips.
constexpr int STRIP_BYTES = 16 * 1024 * 1024;

// A window's client repaints what the redirection uncovered: the picture is taken once
// nothing has been drawn into the window for QUIET, or at the latest after REPAINT_LIMIT.
constexpr std::chrono::milliseconds QUIET{60};
constexpr std::chrono::milliseconds REPAINT_LIMIT{600};

struct PixelFormat {
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
    int alphaShift = -1; // -1: the pixel has no alpha
    bool bigEndian = false;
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
std::variant<PixelFormat, QString> pixelFormat(xcb_connection_t* connection, xcb_screen_t* screen, int depth,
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
    if (bitsPerPixel != 32 || !visual || format.redShift < 0 || format.greenShift < 0 ||
        format.blueShift < 0 || (depth == 32 && format.alphaShift < 0))
        return QStringLiteral("the pixel format (depth %1) is not supported").arg(depth);
    format.bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return format;
}

// Reads `area` of `drawable` (its own coordinates) into `image` at `at`. With alpha in
// the format, the pixels go in as they are (premultiplied, if the client kept to the
// convention); without, opaque.
std::optional<QString> readPixels(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& area,
                                  const PixelFormat& format, QImage& image, QPoint at) {
    const int stride = area.width() * 4;
    const int rowsPerStrip = std::max(1, STRIP_BYTES / stride);
    for (int top = area.top(); top <= area.bottom(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, area.bottom() + 1 - top);
        auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.left()),
                                    int16_t(top), uint16_t(area.width()), uint16_t(rows), ~0u);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection, cookie, &error));
        if (!reply) {
            free(error);
            return QStringLiteral("the X server refused to give the pixels");
        }
        const uint8_t* data = xcb_get_image_data(reply.get());
        if (xcb_get_image_data_length(reply.get()) < stride * rows)
            return QStringLiteral("the X server gave too few pixels");
        // The usual layout is already QRgb's: no pixel needs taking apart.
        const bool asQRgb = format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0 &&
                            (format.alphaShift == -1 || format.alphaShift == 24) &&
                            format.bigEndian == (Q_BYTE_ORDER == Q_BIG_ENDIAN);
        const uint32_t opaque = format.alphaShift == -1 ? 0xff000000u : 0;
        for (int row = 0; row < rows; ++row) {
            const uint8_t* source = data + row * stride;
            auto* target = reinterpret_cast<QRgb*>(image.scanLine(at.y() + top - area.top() + row)) + at.x();
            if (asQRgb) {
                std::memcpy(target, source, size_t(stride));
                for (int x = 0; x < area.width(); ++x)
                    target[x] |= opaque;
                continue;
            }
            for (int x = 0; x < area.width(); ++x) {
                const uint32_t pixel = format.bigEndian ? qFromBigEndian<uint32_t>(source + 4 * x)
                                                        : qFromLittleEndian<uint32_t>(source + 4 * x);
                const int alpha = format.alphaShift < 0 ? 0xff : int((pixel >> format.alphaShift) & 0xff);
                target[x] = qRgba((pixel >> format.redShift) & 0xff, (pixel >> format.greenShift) & 0xff,
                                  (pixel >> format.blueShift) & 0xff, alpha);
            }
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
void settleAlpha(QImage& image, bool composited) {
    bool translucent = false;
    bool premultiplied = composited;
    for (int y = 0; y < image.height() && premultiplied; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            if (qRed(row[x]) > alpha || qGreen(row[x]) > alpha || qBlue(row[x]) > alpha) {
                premultiplied = false;
                break;
            }
            translucent = translucent || alpha != 0xff;
        }
    }
    if (premultiplied && translucent) {
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xff000000u;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// The part `area` (root coordinates) of the root window, which must lie on it, opaque.
std::variant<QImage, QString> readRoot(xcb_connection_t* connection, xcb_screen_t* screen,
                                       const QRect& area) {
    const auto format = pixelFormat(connection, screen, screen->root_depth, screen->root_visual);
    if (const auto* error = std::get_if<QString>(&format)) return QStringLiteral("the screen's ") + *error;
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull()) return QStringLiteral("not enough memory for the picture");
    if (auto error = readPixels(connection, screen->root, area, std::get<PixelFormat>(format), image, {}))
        return *error;
    return image;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr));
    return atom ? atom->atom : XCB_NONE;
}

struct WindowFrame {
    xcb_window_t topLevel = XCB_NONE;
    QRect bounds;     // root coordinates, border and frame extents included
    QMargins extents; // the manager's frame drawn outside topLevel (non-reparenting managers)
    xcb_visualid_t visual = 0;
};

std::variant<WindowFrame, QString> windowFrame(xcb_connection_t* connection, xcb_screen_t* screen,
                                               xcb_window_t window) {
    const QString noWindow = QStringLiteral("no such window: %1").arg(window);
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
        return QStringLiteral("the window is not on screen: %1").arg(window);
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, topLevel), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, topLevel, screen->root, 0, 0), nullptr));
    if (!geometry || !origin) return noWindow;
    const int border = geometry->border_width;
    WindowFrame frame;
    frame.topLevel = topLevel;
    frame.visual = attributes->visual;
    frame.bounds = QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                         geometry->height + 2 * border);

    if (topLevel == window) {
        const xcb_atom_t atom = internAtom(connection, QByteArrayLiteral("_NET_FRAME_EXTENTS"));
        if (atom != XCB_NONE) {
            Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
            if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
                const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
                // A manager's frame is never wider than this; larger values are nonsense.
                const auto side = [](uint32_t v) { return int(std::min<uint32_t>(v, 1024)); };
                frame.extents = QMargins(side(value[0]), side(value[2]), side(value[1]), side(value[3]));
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
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S" + QByteArray::number(screenNumber));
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
    if (!QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels).contains(frame.bounds)) return true;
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
        hidden = QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border)
                     .intersects(frame.bounds);
    }
    return hidden;
}

// The whole of `frame.topLevel`, border included, from its own storage.
std::variant<QImage, QString> readWindowStorage(xcb_connection_t* connection, xcb_screen_t* screen,
                                                int screenNumber, const WindowFrame& frame) {
    const xcb_window_t window = frame.topLevel;
    xcb_damage_damage_t damage = XCB_NONE;
    const bool composited = compositingManagerRuns(connection, screenNumber);
    const bool repaints = !composited && partlyHidden(connection, screen, frame);
    if (repaints && extensionPresent(connection, &xcb_damage_id)) {
        Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            connection,
            xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (version) {
            damage = xcb_generate_id(connection);
            xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
    }
    const auto destroyDamage = qScopeGuard([&] {
        if (damage != XCB_NONE) xcb_damage_destroy(connection, damage);
    });

    // Automatic: the server keeps showing the window on the screen as before. The
    // redirection is this connection's own and ends with it at the latest.
    if (Reply<xcb_generic_error_t> error(xcb_request_check(
            connection,
            xcb_composite_redirect_window_checked(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        error)
        return QStringLiteral("the X server would not keep the window's contents: %1").arg(frame.topLevel);
    const auto unredirect = qScopeGuard(
        [&] { xcb_composite_unredirect_window(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC); });

    if (repaints) waitForRepaint(connection, damage);

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    if (Reply<xcb_generic_error_t> error(xcb_request_check(
            connection, xcb_composite_name_window_pixmap_checked(connection, window, pixmap)));
        error)
        return QStringLiteral("the window's contents are not to be had: %1").arg(frame.topLevel);
    const auto freePixmap = qScopeGuard([&] { xcb_free_pixmap(connection, pixmap); });

    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, pixmap), nullptr));
    if (!geometry) return QStringLiteral("the window's contents are not to be had: %1").arg(frame.topLevel);
    const QSize size(geometry->width, geometry->height);
    if (!withinOutputLimits(size)) return beyondOutputLimitsMessage(size);
    const auto format = pixelFormat(connection, screen, geometry->depth, frame.visual);
    if (const auto* error = std::get_if<QString>(&format)) return QStringLiteral("the window's ") + *error;

    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) return QStringLiteral("not enough memory for the picture");
    if (auto error = readPixels(connection, pixmap, QRect(QPoint(0, 0), size), std::get<PixelFormat>(format),
                                image, {}))
        return *error;
    settleAlpha(image, composited);
    return image;
}

} // namespace

std::variant<Grab, QString> grabRegion(xcb_connection_t* connection, xcb_screen_t* screen,
                                       const QRect& region) {
    if (!withinOutputLimits(region.size())) return beyondOutputLimitsMessage(region.size());
    const QRect visible = region.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (visible.isEmpty()) return QStringLiteral("the region lies outside the screen");
    auto image = readRoot(connection, screen, visible);
    if (auto* error = std::get_if<QString>(&image)) return *error;
    return Grab{region.size(), std::get<QImage>(std::move(image)), visible.topLeft() - region.topLeft()};
}

std::variant<Grab, QString> grabWindow(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber,
                                       xcb_window_t window) {
    const auto found = windowFrame(connection, screen, window);
    if (const auto* error = std::get_if<QString>(&found)) return *error;
    const WindowFrame& frame = std::get<WindowFrame>(found);
    const QRect root(0, 0, screen->width_in_pixels, screen->height_in_pixels);

    if (!compositeUsable(connection)) {
        // Whatever overlaps the window is in the picture: the caller hides its own first.
        const QRect onScreen = frame.bounds.intersected(root);
        if (onScreen.isEmpty()) return QStringLiteral("the window is not on screen: %1").arg(window);
        if (!withinOutputLimits(onScreen.size())) return beyondOutputLimitsMessage(onScreen.size());
        auto image = readRoot(connection, screen, onScreen);
        if (auto* error = std::get_if<QString>(&image)) return *error;
        return Grab{onScreen.size(), std::get<QImage>(std::move(image)), {}};
    }

    if (!withinOutputLimits(frame.bounds.size())) return beyondOutputLimitsMessage(frame.bounds.size());
    auto stored = readWindowStorage(connection, screen, screenNumber, frame);
    if (auto* error = std::get_if<QString>(&stored)) return *error;
    QImage windowImage = std::get<QImage>(std::move(stored));
    if (frame.extents.isNull()) return Grab{windowImage.size(), std::move(windowImage), {}};

    // A manager that does not reparent draws its frame on the screen only: the frame comes
    // from the root, the window inside it from its storage.
    QImage picture(frame.bounds.size(), windowImage.format());
    if (picture.isNull()) return QStringLiteral("not enough memory for the picture");
    picture.fill(Qt::black);
    const QRect onScreen = frame.bounds.intersected(root);
    if (!onScreen.isEmpty()) {
        auto around = readRoot(connection, screen, onScreen);
        if (auto* error = std::get_if<QString>(&around)) return *error;
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(onScreen.topLeft() - frame.bounds.topLeft(), std::get<QImage>(around));
    }
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(frame.extents.left(), frame.extents.top()), windowImage);
    painter.end();
    return Grab{picture.size(), std::move(picture), {}};
}
