#include "platform/WindowList.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Windows of "another program": made on a connection of their own with the
// properties a real client sets.
class OtherProgram {
  public:
    OtherProgram()
        : connection_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        stackingFound_ = cardinals(screen_->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    }
    // Leaves the server as it found it, so that no test sees another's windows or the
    // manager still busy with them: the windows are gone, the manager has let go of those
    // it managed and the root holds its stacking list again.
    ~OtherProgram() {
        for (xcb_window_t window : windows_)
            xcb_destroy_window(connection_, window);
        sync();
        std::vector<xcb_window_t> all = windows_;
        all.insert(all.end(), watched_.begin(), watched_.end());
        waitUntilUnmanaged(all);
        if (stackingDropped_ && stackingFound_ &&
            !cardinals(screen_->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
            std::vector<uint32_t> kept;
            for (uint32_t window : *stackingFound_)
                if (!std::count(windows_.begin(), windows_.end(), window)) kept.push_back(window);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root,
                                atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32, uint32_t(kept.size()),
                                kept.data());
            sync();
        }
        xcb_disconnect(connection_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // A window of someone else's that is gone by the time this program goes: it too waits
    // until the window manager has let go of it.
    void watch(xcb_window_t window) { watched_.push_back(window); }

    // Whether the window manager lists `window` among its clients, in either list.
    bool isManaged(xcb_window_t window) {
        for (const char* list : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
            const auto windows = cardinals(screen_->root, list, XCB_ATOM_WINDOW);
            if (windows && std::count(windows->begin(), windows->end(), window)) return true;
        }
        return false;
    }

    // Waits until the window manager has let go of every one of `windows` (gone or
    // never managed): it writes the root's lists last when it unmanages a window.
    bool waitUntilUnmanaged(const std::vector<xcb_window_t>& windows) {
        return waitUntil(
            [&] {
                return std::none_of(windows.begin(), windows.end(),
                                    [&](xcb_window_t window) { return isManaged(window); });
            },
            10000);
    }

    xcb_window_t createWindow(const QRect& geometry, const char* type = nullptr,
                              bool overrideRedirect = false, bool map = true) {
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t values[] = {screen_->white_pixel, overrideRedirect ? 1u : 0u};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const char wmClass[] = "caselume-probe\0CaselumeProbe";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        const uint32_t pid = 4242;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (type) {
            const xcb_atom_t typeAtom = atom(type);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &typeAtom);
        }
        if (map) xcb_map_window(connection_, window);
        xcb_flush(connection_);
        windows_.push_back(window);
        return window;
    }

    // Asks the manager to bring the window to the front, as a pager does.
    void activate(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        xcb_send_event(connection_, 0, screen_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // The manager's frame: the window's top-level ancestor, in root coordinates.
    QRect frameOf(xcb_window_t window) {
        xcb_window_t top = window;
        for (;;) {
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, top), nullptr);
            const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
            free(tree);
            if (parent == screen_->root || parent == XCB_NONE) break;
            top = parent;
        }
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, top), nullptr);
        QRect frame(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                    geometry->height + 2 * geometry->border_width);
        free(geometry);
        return frame;
    }

    // What `read` returns with the root as it is without a window manager's stacking
    // list: the list is dropped, and dropped again whenever the manager wrote it anew
    // before `read` was over (it may still be busy with windows of an earlier program).
    template <class Read> auto withoutStackingList(Read read) -> decltype(read()) {
        stackingDropped_ = true;
        const QDeadlineTimer deadline(10000);
        for (;;) {
            xcb_delete_property(connection_, screen_->root, atom("_NET_CLIENT_LIST_STACKING"));
            sync();
            auto result = read();
            if (!cardinals(screen_->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW) ||
                deadline.hasExpired())
                return result;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    void setCardinals(xcb_window_t window, const char* name, const std::vector<uint32_t>& values) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_CARDINAL, 32,
                            uint32_t(values.size()), values.data());
        sync();
    }

    void removeProperty(xcb_window_t window, const char* name) {
        xcb_delete_property(connection_, window, atom(name));
        sync();
    }

    bool isFramed(xcb_window_t window) {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        const bool framed = tree && tree->parent != screen_->root;
        free(tree);
        return framed;
    }

  private:
    // Returns once the server has carried out every request sent so far.
    void sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    // A property of 32-bit values of `type`; none when the window does not have it.
    std::optional<std::vector<uint32_t>> cardinals(xcb_window_t window, const char* name, xcb_atom_t type) {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), type, 0, 1 << 16), nullptr);
        std::optional<std::vector<uint32_t>> values;
        if (reply && reply->type == type && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.emplace(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

    xcb_atom_t atom(const char* name) {
        auto* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    std::vector<xcb_window_t> windows_;
    std::vector<xcb_window_t> watched_;
    // The root's stacking list when this program came, and whether it dropped it since.
    std::optional<std::vector<uint32_t>> stackingFound_;
    bool stackingDropped_ = false;
};

const WindowInfo* find(const std::vector<WindowInfo>& list, xcb_window_t window) {
    for (const WindowInfo& info : list)
        if (info.number == window) return &info;
    return nullptr;
}

int indexOf(const std::vector<WindowInfo>& list, xcb_window_t window) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].number == window) return int(i);
    return -1;
}

TEST(WindowListX11Test, ManagedWindowsFrontToBackWithTheirFrames) {
    OtherProgram other;
    const xcb_window_t first = other.createWindow(QRect(100, 100, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return other.isFramed(first); }));
    const xcb_window_t second = other.createWindow(QRect(500, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return other.isFramed(second); }));
    auto windows = createWindowList();

    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows->onScreenWindows();
        return list && indexOf(*list, second) >= 0 && indexOf(*list, second) < indexOf(*list, first);
    }));
    const auto list = *windows->onScreenWindows();
    const WindowInfo* info = find(list, second);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pixelBounds, other.frameOf(second));
    EXPECT_GT(info->pixelBounds.height(), 240) << "the frame's title bar counts";
    EXPECT_EQ(info->bounds, QRectF(info->pixelBounds));
    EXPECT_EQ(info->ownerName, QStringLiteral("CaselumeProbe"));
    EXPECT_EQ(info->ownerPid, 4242);
    EXPECT_EQ(info->layer, WindowInfo::LAYER_NORMAL);

    other.activate(first);
    EXPECT_TRUE(waitUntil([&] {
        const auto now = windows->onScreenWindows();
        return now && indexOf(*now, first) >= 0 && indexOf(*now, first) < indexOf(*now, second);
    }));
}

TEST(WindowListX11Test, OwnWindowsCarryThisProcess) {
    OtherProgram server; // goes last, once the manager has let go of the window
    QWidget window;
    window.resize(200, 150);
    window.show();
    auto windows = createWindowList();
    const auto id = static_cast<uint32_t>(window.winId());
    server.watch(id);
    ASSERT_TRUE(waitUntil([&] { return find(*windows->onScreenWindows(), id) != nullptr; }));
    EXPECT_EQ(find(*windows->onScreenWindows(), id)->ownerPid, int32_t(getpid()));
}

TEST(WindowListX11Test, LayersAndVisibility) {
    OtherProgram other;
    const xcb_window_t dock = other.createWindow(QRect(0, 0, 400, 30), "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t desktop = other.createWindow(QRect(0, 0, 1920, 1080), "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_window_t popup = other.createWindow(QRect(50, 50, 100, 100), nullptr, true);
    const xcb_window_t unmapped = other.createWindow(QRect(60, 60, 100, 100), nullptr, false, false);
    const xcb_window_t normal = other.createWindow(QRect(200, 200, 300, 300));
    auto windows = createWindowList();
    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows->onScreenWindows();
        return list && find(*list, dock) && find(*list, desktop) && find(*list, normal);
    }));
    const auto list = *windows->onScreenWindows();
    EXPECT_EQ(find(list, dock)->layer, WindowInfo::LAYER_DOCK);
    EXPECT_EQ(find(list, desktop)->layer, WindowInfo::LAYER_DESKTOP);
    EXPECT_EQ(find(list, normal)->layer, WindowInfo::LAYER_NORMAL);
    EXPECT_FALSE(find(list, unmapped));
    // An override-redirect window is no client of the manager, so its list leaves it out.
    EXPECT_FALSE(find(list, popup));

    const auto withoutDesktop = *windows->onScreenWindows(true);
    EXPECT_FALSE(find(withoutDesktop, desktop));
    EXPECT_TRUE(find(withoutDesktop, normal));
}

TEST(WindowListX11Test, WithoutStackingListTheRootsChildrenCount) {
    OtherProgram other;
    const xcb_window_t lower = other.createWindow(QRect(40, 50, 120, 80), nullptr, true);
    const xcb_window_t upper = other.createWindow(QRect(100, 90, 130, 70), nullptr, true);
    const auto list = other.withoutStackingList([] { return createWindowList()->onScreenWindows(); });
    ASSERT_TRUE(list);
    ASSERT_TRUE(find(*list, lower) && find(*list, upper));
    EXPECT_LT(indexOf(*list, upper), indexOf(*list, lower));
    EXPECT_EQ(find(*list, lower)->pixelBounds, QRect(40, 50, 120, 80));
    EXPECT_EQ(find(*list, lower)->ownerName, QStringLiteral("CaselumeProbe"));
    EXPECT_EQ(find(*list, lower)->layer, WindowInfo::LAYER_POPUP);
}

// Tk, remote clients and older toolkits do not set _NET_WM_PID; the X server still
// knows the process of a client on this machine.
TEST(WindowListX11Test, WindowsWithoutPidPropertyGetTheirProcessFromTheServer) {
    OtherProgram other; // goes last, once the manager has let go of the program's window
    testsupport::OtherProgramWindow program(QRect(150, 150, 300, 200));
    ASSERT_TRUE(program.isReady());
    const auto programPid = int32_t(program.processId());
    auto windows = createWindowList();
    xcb_window_t window = XCB_NONE;
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowInfo& info : windows->onScreenWindows().value_or(std::vector<WindowInfo>{}))
            if (info.ownerPid == programPid) window = info.number;
        return window != XCB_NONE;
    }));
    other.watch(window);

    other.removeProperty(window, "_NET_WM_PID");
    const auto list = windows->onScreenWindows();
    ASSERT_TRUE(list && find(*list, window));
    EXPECT_EQ(find(*list, window)->ownerPid, programPid);
}

TEST(WindowListX11Test, FrameExtentsAreClamped) {
    OtherProgram other;
    const xcb_window_t window = other.createWindow(QRect(300, 200, 120, 80), nullptr, true);
    // left, right, top, bottom: a broken or hostile property.
    other.setCardinals(window, "_NET_FRAME_EXTENTS", {5000, 0xFFFFFFFF, 7, 0x80000000});
    const auto list = other.withoutStackingList([] { return createWindowList()->onScreenWindows(); });
    ASSERT_TRUE(list);
    ASSERT_TRUE(find(*list, window));
    EXPECT_EQ(find(*list, window)->pixelBounds, QRect(300 - 1024, 200 - 7, 120 + 2 * 1024, 80 + 7 + 1024));
}

} // namespace
