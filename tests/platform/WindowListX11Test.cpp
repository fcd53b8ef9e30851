#include "platform/WindowList.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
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
    }
    ~OtherProgram() { xcb_disconnect(connection_); }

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

    // Leaves the root as it is without a window manager's stacking list.
    void dropStackingList() {
        xcb_delete_property(connection_, screen_->root, atom("_NET_CLIENT_LIST_STACKING"));
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    void setCardinals(xcb_window_t window, const char* name, const std::vector<uint32_t>& values) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_CARDINAL, 32,
                            uint32_t(values.size()), values.data());
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    void removeProperty(xcb_window_t window, const char* name) {
        xcb_delete_property(connection_, window, atom(name));
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    bool isFramed(xcb_window_t window) {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        const bool framed = tree && tree->parent != screen_->root;
        free(tree);
        return framed;
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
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
    QWidget window;
    window.resize(200, 150);
    window.show();
    auto windows = createWindowList();
    const auto id = static_cast<uint32_t>(window.winId());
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
    other.dropStackingList();
    const auto list = createWindowList()->onScreenWindows();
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

    OtherProgram other;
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
    other.dropStackingList();
    const auto list = createWindowList()->onScreenWindows();
    ASSERT_TRUE(list);
    ASSERT_TRUE(find(*list, window));
    EXPECT_EQ(find(*list, window)->pixelBounds, QRect(300 - 1024, 200 - 7, 120 + 2 * 1024, 80 + 7 + 1024));
}

} // namespace
