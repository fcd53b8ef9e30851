/*
 * Checks against a running X server and window manager that the placement calls take effect on
 * real windows. Each test makes a Qt widget, applies a call before or after showing it, and then
 * polls the window's X properties or position through a second connection. The manager answers in
 * its own time, so the checks poll while Qt's events are processed and fail after a time limit.
 */
#include "platform/WindowPlacement.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Reads the window manager's answer on a connection of its own, as any other client would.
class Observer {
  public:
    Observer()
        : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Observer() { xcb_disconnect(connection_); }

    // Gives an empty list when the property is not set, is not made of 32-bit items or cannot be
    // read, so callers can poll for "not empty". The limit of 1024 counts 32-bit units, while the
    // reply's length is in bytes, hence the division by 4.
    std::vector<uint32_t> property(xcb_window_t window, const char* name) {
        auto atomCookie = xcb_intern_atom(connection_, 0, strlen(name), name);
        auto* atomReply = xcb_intern_atom_reply(connection_, atomCookie, nullptr);
        const xcb_atom_t atom = atomReply ? atomReply->atom : XCB_NONE;
        free(atomReply);
        std::vector<uint32_t> values;
        auto cookie = xcb_get_property(connection_, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        if (auto* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
            if (reply->format == 32) {
                auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
                values.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            free(reply);
        }
        return values;
    }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }
    xcb_atom_t atom(const char* name) {
        auto* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

  private:
    xcb_connection_t* connection_;
};

// Qt's events are processed between checks, so the widget under test can go on talking to the
// server and the manager. The condition runs once more at the end, so it must bear being called
// repeatedly.
bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(3000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

bool contains(const std::vector<uint32_t>& values, uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Openbox keeps a window on all desktops through _NET_WM_DESKTOP alone; a manager that
// announces the sticky state must show it too.
void expectStickyWhereSupported(Observer& observer, xcb_window_t window) {
    // Looking up the name creates the atom if nobody has used it yet; such an atom is simply not
    // in the root's list, and the check is skipped.
    const xcb_atom_t sticky = observer.atom("_NET_WM_STATE_STICKY");
    if (contains(observer.property(observer.root(), "_NET_SUPPORTED"), sticky)) {
        EXPECT_TRUE(waitUntil([&] { return contains(observer.property(window, "_NET_WM_STATE"), sticky); }));
    }
}

TEST(WindowPlacementX11Test, ShownWindowGoesOnAllDesktops) {
    QWidget window;
    window.resize(200, 150);
    window.show();
    Observer observer;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The manager sets this property when it takes charge of the window. Waiting for it makes sure
    // the call below acts on a window that is already managed.
    ASSERT_TRUE(waitUntil([&] { return !observer.property(id, "_NET_WM_DESKTOP").empty(); }));

    setOnAllDesktops(&window);
    expectStickyWhereSupported(observer, id);
    // 0xFFFFFFFF is the desktop number that stands for all desktops.
    EXPECT_TRUE(waitUntil(
        [&] { return observer.property(id, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; }));
}

TEST(WindowPlacementX11Test, WindowMarkedBeforeShowingStartsOnAllDesktops) {
    QWidget window;
    window.resize(200, 150);
    // Creates the native window without showing it, so there is something to mark before the
    // manager first sees it.
    window.winId();
    setOnAllDesktops(&window);
    window.show();
    Observer observer;
    const auto id = static_cast<xcb_window_t>(window.winId());
    expectStickyWhereSupported(observer, id);
    EXPECT_TRUE(waitUntil(
        [&] { return observer.property(id, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; }));
}

TEST(WindowPlacementX11Test, FrameAsksCompositorsForNoShadow) {
    QWidget window;
    window.resize(200, 150);
    Observer observer;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Shows that the property comes from the call below and was not there from the start.
    EXPECT_TRUE(observer.property(id, "_COMPTON_SHADOW").empty());
    setNoCompositorShadow(&window);
    EXPECT_TRUE(
        waitUntil([&] { return observer.property(id, "_COMPTON_SHADOW") == std::vector<uint32_t>{0}; }));
    window.show();
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(observer.property(id, "_COMPTON_SHADOW"), std::vector<uint32_t>{0}) << "kept once shown";
}

// Openbox gives its decorated windows a title bar above the contents: a window asked for
// at the very top or past the bottom right corner is moved until its frame is on the screen,
// and a resizable one taller than the screen is made smaller.
TEST(WindowPlacementX11Test, DecoratedWindowIsKeptOnScreenWithItsFrame) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Three requests that cannot stand as asked: the title bar would lie above the screen, the
    // right and bottom edges would lie beyond it, or the window is 200 rows taller than the area.
    const QRect asked[] = {QRect(300, 0, 400, 300),
                           QRect(screen.right() - 200, screen.bottom() - 100, 400, 300),
                           QRect(300, 100, 400, screen.height() + 200)};
    Observer observer;
    for (const QRect& client : asked) {
        QWidget window;
        window.setGeometry(client);
        keepWithinScreen(&window);
        window.show();
        const auto id = static_cast<xcb_window_t>(window.winId());
        std::vector<uint32_t> extents;
        // The extents come as left, right, top, bottom. They are kept outside the lambda because
        // the frame is worked out from them below.
        ASSERT_TRUE(waitUntil([&] {
            extents = observer.property(id, "_NET_FRAME_EXTENTS");
            return extents.size() == 4 && extents[2] > 0;
        })) << "openbox decorates the window";
        // Where the X server has the contents, frame added.
        const auto frameOnRoot = [&] {
            // Translates the contents' own origin to root coordinates, which holds whether or not
            // the manager has put the window inside a frame window.
            auto* reply = xcb_translate_coordinates_reply(
                observer.connection(),
                xcb_translate_coordinates(observer.connection(), id, observer.root(), 0, 0), nullptr);
            // Stays null when the server gives no answer; a null rectangle is contained in
            // nothing, so the wait goes on.
            QRect frame;
            if (reply) {
                frame = QRect(reply->dst_x, reply->dst_y, window.width(), window.height())
                            .adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
                free(reply);
            }
            return frame;
        };
        EXPECT_TRUE(waitUntil([&] { return screen.contains(frameOnRoot()); }))
            << "asked for " << client.x() << "," << client.y() << "; frame at " << frameOnRoot().x() << ","
            << frameOnRoot().y() << " " << frameOnRoot().width() << "x" << frameOnRoot().height();
    }
}

} // namespace
