#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, strlen(name), name);
    xcb_atom_t result = XCB_NONE;
    if (auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
        result = reply->atom;
        free(reply);
    }
    return result;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                uint32_t d0, uint32_t d1, uint32_t d2) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = 1; // source indication: a normal application
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

xcb_connection_t* x11Connection(const QWidget* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Runs `action` on a window when it is first exposed after each map: the window manager
// maps it (and builds the frame around it) after Qt's show() has returned, and builds a
// new frame for every map. Later exposes are left alone. One watch of each name per window.
class MapWatch : public QObject {
  public:
    static void install(QWidget* window, const QString& name, void (*action)(QWidget*)) {
        QWindow* handle = window->windowHandle();
        if (!handle || handle->findChild<MapWatch*>(name, Qt::FindDirectChildrenOnly)) return;
        new MapWatch(window, name, action);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            mapped_ = false;
        } else if (event->type() == QEvent::Expose) {
            const bool exposed = static_cast<QWindow*>(watched)->isExposed();
            if (exposed && !mapped_) action_(window_);
            mapped_ = exposed;
        }
        return false;
    }

  private:
    MapWatch(QWidget* window, const QString& name, void (*action)(QWidget*))
        : QObject(window->windowHandle())
        , window_(window)
        , action_(action) {
        setObjectName(name);
        window->windowHandle()->installEventFilter(this);
    }

    QWidget* window_;
    void (*action_)(QWidget*);
    bool mapped_ = false;
};

} // namespace

void setOnAllDesktops(QWidget* window) {
    xcb_connection_t* connection = x11Connection(window);
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    constexpr uint32_t ALL_DESKTOPS = 0xFFFFFFFF;
    constexpr uint32_t STATE_ADD = 1;

    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    // The property covers a window the manager has not mapped yet; the messages a
    // mapped one, which the manager owns from then on.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &ALL_DESKTOPS);
    if (window->isVisible()) {
        sendToRoot(connection, root, id, desktop, ALL_DESKTOPS, 0, 0);
        sendToRoot(connection, root, id, state, STATE_ADD, sticky, 0);
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    }
    xcb_flush(connection);
}

namespace {

// The window's ancestor that is a child of the root: the window manager's frame around
// it once managed, else the window itself.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_window_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr);
        if (!tree) break;
        const bool atRoot = tree->parent == tree->root || tree->parent == XCB_NONE;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (atRoot) break;
        current = parent;
    }
    return current;
}

void askForNoShadow(QWidget* window) {
    xcb_connection_t* connection = x11Connection(window);
    if (!connection || !window->windowHandle()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    constexpr uint32_t NO_SHADOW = 0;
    constexpr uint32_t OPAQUE = 0xFFFFFFFF;
    const xcb_atom_t shadow = atom(connection, "_COMPTON_SHADOW");
    // Compositors read the property on the top-level window they draw, which is the
    // window manager's frame around ours: set it on both.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, shadow, XCB_ATOM_CARDINAL, 32, 1, &NO_SHADOW);
    if (const xcb_window_t top = topLevelOf(connection, id); top != id)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, top, shadow, XCB_ATOM_CARDINAL, 32, 1,
                            &NO_SHADOW);
    // Full opacity changes nothing on screen, but a compositor that draws client-side
    // shadows looks at the window's kind again when it changes, and a window with an
    // alpha channel then gets none (it may have got one when it was mapped).
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_OPACITY"),
                        XCB_ATOM_CARDINAL, 32, 1, &OPAQUE);
    xcb_flush(connection);
}

// A compositor that built a shadow for the window manager's frame before it saw the frame
// mapped misses a change made before it has taken in the map, and the map reaches it at a
// moment of its own: asking again a little later covers it.
void askAfterMap(QWidget* window) {
    askForNoShadow(window);
    for (const int delay : {150, 500, 1500}) {
        QTimer::singleShot(delay, window, [window] {
            if (window->isVisible()) askForNoShadow(window);
        });
    }
}

} // namespace

void setNoCompositorShadow(QWidget* window) {
    if (!x11Connection(window)) return;
    window->winId();
    MapWatch::install(window, QStringLiteral("noShadowWatch"), askAfterMap);
    askForNoShadow(window);
}

QRect clientWithinArea(const QRect& client, const FrameExtents& extents, const QRect& area,
                       const QSize& smallest) {
    QSize size = client.size();
    if (smallest.isValid()) {
        const int roomWidth = area.width() - extents.left - extents.right;
        const int roomHeight = area.height() - extents.top - extents.bottom;
        size = size.boundedTo(QSize(roomWidth, roomHeight)).expandedTo(smallest);
    }
    const QRect sized(client.topLeft(), size);
    const QRect frame = sized.adjusted(-extents.left, -extents.top, extents.right, extents.bottom);
    int dx = 0;
    int dy = 0;
    if (frame.right() > area.right()) dx = area.right() - frame.right();
    if (frame.left() + dx < area.left()) dx = area.left() - frame.left();
    if (frame.bottom() > area.bottom()) dy = area.bottom() - frame.bottom();
    if (frame.top() + dy < area.top()) dy = area.top() - frame.top();
    return sized.translated(dx, dy);
}

namespace {

// The frame last read around a decorated window of ours, in X pixels.
std::optional<FrameExtents> lastFrameExtents;

// Points: what openbox, xfwm, KWin and mutter put around a window at scale 1, or a little more.
constexpr FrameExtents GUESSED_FRAME_EXTENTS{4, 4, 40, 4};

std::optional<FrameExtents> frameExtentsOf(xcb_connection_t* connection, xcb_window_t window) {
    auto cookie = xcb_get_property(connection, 0, window, atom(connection, "_NET_FRAME_EXTENTS"),
                                   XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<FrameExtents> extents;
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        extents = FrameExtents{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    }
    free(reply);
    return extents;
}

// Rounded up, so that the whole frame fits.
FrameExtents inPoints(const FrameExtents& pixels, double ratio) {
    const auto points = [ratio](int value) { return int(std::ceil(value / ratio)); };
    return {points(pixels.left), points(pixels.right), points(pixels.top), points(pixels.bottom)};
}

void moveWithinScreen(QWidget* window) {
    xcb_connection_t* connection = x11Connection(window);
    if (!connection || !window->isVisible()) return;
    const QRect client = window->geometry();
    QScreen* screen = QGuiApplication::screenAt(client.center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    // The extents are X pixels; the geometry is in Qt's points of that screen.
    const std::optional<FrameExtents> read =
        frameExtentsOf(connection, static_cast<xcb_window_t>(window->winId()));
    if (read && read->top > 0) lastFrameExtents = read;
    const FrameExtents extents = inPoints(read.value_or(FrameExtents{}), screen->devicePixelRatio());
    const QRect placed =
        clientWithinArea(client, extents, screen->availableGeometry(), window->minimumSize());
    if (placed != client) window->setGeometry(placed);
}

} // namespace

FrameExtents expectedFrameExtents(const QScreen* screen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    if (!lastFrameExtents) return GUESSED_FRAME_EXTENTS;
    return inPoints(*lastFrameExtents, screen ? screen->devicePixelRatio() : 1.0);
}

void keepWithinScreen(QWidget* window) {
    if (!x11Connection(window) || !window->isWindow() ||
        window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    window->winId();
    MapWatch::install(window, QStringLiteral("screenWatch"), moveWithinScreen);
    moveWithinScreen(window);
}
