/*
 * Converts rectangles between Qt's logical points and X pixels, and asks the X server directly
 * where a top-level window is and how large. A rectangle is converted as a whole at the ratio of
 * one screen, which bestScreen() chooses by comparing areas in the rectangle's own unit. The
 * window functions share Qt's xcb connection; those that read from the server wait for its reply
 * and give nothing when it has none. windowAreaInPixels() prefers the server's position and falls
 * back on the screen map.
 */
#include "platform/ScreenPixels.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

double overlapArea(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    // Rectangles that only touch have an intersection without width or height, which is not valid
    // and counts as 0.
    return common.isValid() ? common.width() * common.height() : 0;
}

double distanceSquared(const QRectF& screen, QPointF p) {
    // Zero between the edges, else the distance to the nearer one: on a screen spanning x 0 to
    // 1920, a point at 2000 gives 80.
    const double dx = std::max({screen.left() - p.x(), 0.0, p.x() - screen.right()});
    const double dy = std::max({screen.top() - p.y(), 0.0, p.y() - screen.bottom()});
    return dx * dx + dy * dy;
}

// `area` picks the unit, points or pixels, to match `rect`. A tie goes to the first screen, and an
// empty `rect` overlaps nothing, so it is placed by distance. The result points into `screens` and
// is valid only as long as that vector is.
template <typename Area>
const ScreenSpace* bestScreen(const std::vector<ScreenSpace>& screens, const QRectF& rect, Area area) {
    const ScreenSpace* best = nullptr;
    double bestOverlap = 0;
    for (const ScreenSpace& screen : screens) {
        const double overlap = overlapArea(area(screen), rect);
        if (overlap > bestOverlap) {
            best = &screen;
            bestOverlap = overlap;
        }
    }
    if (best) return best;
    double nearest = std::numeric_limits<double>::infinity();
    for (const ScreenSpace& screen : screens) {
        const double d = distanceSquared(area(screen), rect.center());
        if (d < nearest) {
            best = &screen;
            nearest = d;
        }
    }
    return best;
}

int rounded(double v) {
    return static_cast<int>(std::round(v));
}

// The connection belongs to Qt: callers use it but must not close it.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Lives as a child of the window it watches.
class WindowGeometryWatch : public QObject, public QAbstractNativeEventFilter {
  public:
    WindowGeometryWatch(QWidget* window, std::function<void()> changed)
        : QObject(window)
        , window_(window)
        , changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowGeometryWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !window_) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as window managers do for moves; with
        // it masked off, those count as well.
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // The id is read anew for each event, so an X window that was created again is still
        // matched. Filters run before Qt handles the event: inside `changed_`, Qt's own geometry
        // may still be the old one.
        if (configure->window == xcb_window_t(window_->internalWinId())) changed_();
        return false;
    }

  private:
    QPointer<QWidget> window_;
    std::function<void()> changed_;
};

} // namespace

ScreenPixelMap::ScreenPixelMap(std::vector<ScreenSpace> screens)
    : screens_(std::move(screens)) {}

ScreenPixelMap ScreenPixelMap::current() {
    std::vector<ScreenSpace> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // For a screen of ratio 2 whose geometry starts at (3840, 0), the point (3850, 10) becomes
        // the pixel (3860, 20).
        const QRect g = screen->geometry();
        // Qt leaves a screen's origin in X pixels (only its size is scaled).
        screens.push_back({QRectF(g), QPointF(g.topLeft()), screen->devicePixelRatio()});
    }
    return ScreenPixelMap(std::move(screens));
}

const ScreenSpace* ScreenPixelMap::screenForPoints(const QRectF& rect) const {
    return bestScreen(screens_, rect, [](const ScreenSpace& s) { return s.points; });
}

const ScreenSpace* ScreenPixelMap::screenForPixels(const QRectF& rect) const {
    return bestScreen(screens_, rect, [](const ScreenSpace& s) { return s.pixels(); });
}

QRectF ScreenPixelMap::toPixels(const QRectF& points) const {
    const ScreenSpace* screen = screenForPoints(points);
    return screen ? screen->toPixels(points) : points;
}

QRectF ScreenPixelMap::toPoints(const QRectF& pixels) const {
    const ScreenSpace* screen = screenForPixels(pixels);
    return screen ? screen->toPoints(pixels) : pixels;
}

// Rectangles from 0 to 10.4 and from 10.4 to 20.8 become 0 to 10 and 10 to 21, so 10 and 11 pixels
// wide; the shared edge rounds the same way in both.
QRect wholePixels(const QRectF& rect) {
    const int left = rounded(rect.left());
    const int top = rounded(rect.top());
    return {left, top, rounded(rect.right()) - left, rounded(rect.bottom()) - top};
}

std::optional<QPoint> windowPixelOrigin(const QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    // internalWinId() only looks the id up, while winId() would create a native window as a side
    // effect.
    if (!connection || !window || !window->windowHandle() || !window->internalWinId()) return std::nullopt;
    const xcb_window_t id = xcb_window_t(window->internalWinId());
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
    if (!roots.rem) return std::nullopt;
    // Asks where the window's own (0, 0) lies in the root window; fetching the reply below blocks
    // until the server answers.
    const auto cookie = xcb_translate_coordinates(connection, id, roots.data->root, 0, 0);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(connection, cookie, nullptr), &std::free);
    if (!reply) return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

// `window` must not be null here, since its ratio is read first.
QRect windowAreaInPixels(const QWidget* window, const QRectF& area) {
    // The ratio Qt draws and shapes the window at, which on a window straddling two
    // screens need not be that of the screen holding most of `area`.
    const double ratio = window->devicePixelRatioF();
    // With the origin at (100, 50) and a ratio of 1.5, an area at (10, 20) of 200 by 100 points
    // gives (115, 80) and 300 by 150 pixels.
    if (const std::optional<QPoint> origin = windowPixelOrigin(window))
        return wholePixels(QRectF(QPointF(*origin) + area.topLeft() * ratio, area.size() * ratio));
    return wholePixels(ScreenPixelMap::current().toPixels(area.translated(window->geometry().topLeft())));
}

std::optional<QSize> windowPixelSize(const QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window || !window->windowHandle() || !window->internalWinId()) return std::nullopt;
    const auto cookie = xcb_get_geometry(connection, xcb_window_t(window->internalWinId()));
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(connection, cookie, nullptr), &std::free);
    if (!reply) return std::nullopt;
    return QSize(reply->width, reply->height);
}

bool resizeWindowInPixels(const QWidget* window, QSize size) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window || !window->windowHandle() || !window->internalWinId() || size.isEmpty())
        return false;
    // The server takes the values in the order of the mask's bits, width before height.
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(connection, xcb_window_t(window->internalWinId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // xcb only buffers the request; without the flush it could wait until something else is sent.
    // True therefore means sent, not that the window already has the new size.
    xcb_flush(connection);
    return true;
}

void watchWindowGeometry(QWidget* window, std::function<void()> changed) {
    if (!window || !x11Connection()) return;
    // Owned by `window` as its child, so nothing is returned; each call adds one more watch.
    new WindowGeometryWatch(window, std::move(changed));
}
