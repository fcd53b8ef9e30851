#include "screencapture/ScreenGrab.h"

#include <QtEndian>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Each xcb_get_image reply stays below this many bytes; bigger areas go in strips.
constexpr int STRIP_BYTES = 16 * 1024 * 1024;

struct PixelFormat {
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
    bool bigEndian = false;
};

// Where the 8 bits of a channel sit in a 32-bit pixel; -1 when the mask is not 8 bits in a row.
int channelShift(uint32_t mask) {
    if (mask == 0) return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xff ? shift : -1;
}

std::variant<PixelFormat, QString> rootPixelFormat(xcb_connection_t* connection, xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    int bitsPerPixel = 0;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == screen->root_depth) bitsPerPixel = format.data->bits_per_pixel;

    const xcb_visualtype_t* visual = nullptr;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem && !visual;
         xcb_depth_next(&depth))
        for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
            if (type.data->visual_id == screen->root_visual) {
                visual = type.data;
                break;
            }

    PixelFormat format;
    if (visual) {
        format.redShift = channelShift(visual->red_mask);
        format.greenShift = channelShift(visual->green_mask);
        format.blueShift = channelShift(visual->blue_mask);
    }
    if (bitsPerPixel != 32 || !visual || format.redShift < 0 || format.greenShift < 0 || format.blueShift < 0)
        return QStringLiteral("the screen's pixel format (depth %1) is not supported")
            .arg(screen->root_depth);
    format.bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return format;
}

} // namespace

std::variant<QImage, QString> grabRegion(xcb_connection_t* connection, xcb_screen_t* screen,
                                         const QRect& region) {
    const QRect root(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QRect visible = region.intersected(root);
    if (visible.isEmpty()) return QStringLiteral("the region lies outside the screen");
    const auto format = rootPixelFormat(connection, screen);
    if (auto* error = std::get_if<QString>(&format)) return *error;
    const PixelFormat pixels = std::get<PixelFormat>(format);

    QImage image(region.size(), QImage::Format_RGB32);
    if (image.isNull()) return QStringLiteral("the region is too large");
    image.fill(Qt::black);

    const int rowsPerStrip = std::max(1, STRIP_BYTES / (visible.width() * 4));
    for (int top = visible.top(); top <= visible.bottom(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, visible.bottom() + 1 - top);
        auto cookie =
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(visible.left()),
                          int16_t(top), uint16_t(visible.width()), uint16_t(rows), ~0u);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection, cookie, &error));
        if (!reply) {
            free(error);
            return QStringLiteral("the X server refused to give the screen's pixels");
        }
        const uint8_t* data = xcb_get_image_data(reply.get());
        const int stride = visible.width() * 4;
        if (xcb_get_image_data_length(reply.get()) < stride * rows)
            return QStringLiteral("the X server gave too few pixels");
        for (int row = 0; row < rows; ++row) {
            const uint8_t* source = data + row * stride;
            auto* target = reinterpret_cast<QRgb*>(image.scanLine(top + row - region.top())) +
                           (visible.left() - region.left());
            for (int x = 0; x < visible.width(); ++x) {
                const uint32_t pixel = pixels.bigEndian ? qFromBigEndian<uint32_t>(source + 4 * x)
                                                        : qFromLittleEndian<uint32_t>(source + 4 * x);
                target[x] = qRgb((pixel >> pixels.redShift) & 0xff, (pixel >> pixels.greenShift) & 0xff,
                                 (pixel >> pixels.blueShift) & 0xff);
            }
        }
    }
    return image;
}

std::variant<QRect, QString> windowFrame(xcb_connection_t* connection, xcb_screen_t* screen,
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
    QRect frame(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                geometry->height + 2 * border);

    if (topLevel == window) {
        const char name[] = "_NET_FRAME_EXTENTS";
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr));
        if (atom && atom->atom != XCB_NONE) {
            Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                nullptr));
            if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
                const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
                frame.adjust(-int(value[0]), -int(value[2]), int(value[1]), int(value[3]));
            }
        }
    }
    return frame;
}
