/*
 * Asks the X server which windows are on screen and turns the answers into WindowInfo entries,
 * front-most first. onScreenWindows takes the window ids bottom to top, sends the requests for all
 * of them, then reads the replies in the same order and drops windows that are not visible.
 * Windows without a usable process id of their own are noted in ServerPids, which fills in its
 * answers by list position, so the list may be reversed only after that. createWindowList picks
 * this reader on xcb and one that gives no list elsewhere.
 */
#include "platform/X11WindowList.h"

#include "platform/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/res.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free() and not
// delete.
struct FreeDeleter {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The values index both ATOM_NAMES and the array from internAtoms, so an entry added here needs
// its name at the same position there. ATOM_COUNT must stay last, as it sizes both arrays.
enum Atom {
    CLIENT_LIST_STACKING,
    WM_PID,
    WINDOW_TYPE,
    WM_STATE,
    FRAME_EXTENTS,
    TYPE_DESKTOP,
    TYPE_DOCK,
    TYPE_TOOLBAR,
    TYPE_UTILITY,
    TYPE_MENU,
    TYPE_DROPDOWN_MENU,
    TYPE_POPUP_MENU,
    TYPE_TOOLTIP,
    TYPE_NOTIFICATION,
    TYPE_COMBO,
    TYPE_DND,
    TYPE_SPLASH,
    STATE_HIDDEN,
    STATE_ABOVE,
    STATE_BELOW,
    ATOM_COUNT
};

constexpr std::array<const char*, ATOM_COUNT> ATOM_NAMES = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
};

// The first loop only sends and the second only reads, so all the names cost one round trip
// instead of one each. An atom whose reply fails becomes XCB_NONE.
std::array<xcb_atom_t, ATOM_COUNT> internAtoms(xcb_connection_t* connection) {
    std::array<xcb_intern_atom_cookie_t, ATOM_COUNT> cookies;
    for (int i = 0; i < ATOM_COUNT; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, strlen(ATOM_NAMES[i]), ATOM_NAMES[i]);
    std::array<xcb_atom_t, ATOM_COUNT> atoms{};
    for (int i = 0; i < ATOM_COUNT; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    return atoms;
}

// Reads a property made of 32-bit items. A property that is not set comes back with format 0 and
// so gives an empty vector, as does a failed request; callers can't tell the two apart. The length
// is in bytes: 16 bytes make 4 values. The values are copied because the reply is freed on return.
std::vector<uint32_t> values32(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    std::vector<uint32_t> values;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

// WM_CLASS holds "instance\0class\0"; the class names the application ("XTerm", "Firefox").
QString ownerName(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty part, so the class is parts[1].
    // Where the class is missing or empty the instance name stands in, and value(0) gives an empty
    // name rather than failing when there is no part at all.
    const QList<QByteArray> parts = QByteArray(data, length).split('\0');
    if (parts.size() > 1 && !parts[1].isEmpty()) return QString::fromLocal8Bit(parts[1]);
    return QString::fromLocal8Bit(parts.value(0));
}

// The process of the client that made `window`, as the X server knows it: only for a
// client on this machine, and only where the server has the X-Resource extension.
// Read for windows that do not name their process themselves.
class ServerPids {
  public:
    explicit ServerPids(xcb_connection_t* connection)
        : connection_(connection) {
        // xcb caches this answer for the connection and owns it, so it must not be freed like the
        // replies.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_res_id);
        present_ = extension && extension->present;
    }

    // Asks for the process of list[index], which is `window`.
    void ask(size_t index, xcb_window_t window) {
        // The index is used only later, in answerInto: until then the list may grow at its end,
        // but its entries must not move.
        if (!present_) return;
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        asked_.push_back({index, xcb_res_query_client_ids(connection_, 1, &spec)});
    }

    // Fills in every process the server knows; the others stay unknown.
    void answerInto(std::vector<WindowInfo>& list) {
        for (const auto& [index, cookie] : asked_) {
            Reply<xcb_res_query_client_ids_reply_t> reply(
                xcb_res_query_client_ids_reply(connection_, cookie, nullptr));
            if (!reply) continue;
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                // A process id comes as exactly one 32-bit value; ids of another kind or length
                // are passed over.
                if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
                    xcb_res_client_id_value_value_length(it.data) != 1)
                    continue;
                const uint32_t pid = *xcb_res_client_id_value_value(it.data);
                if (pid > 0 && pid <= uint32_t(INT32_MAX)) list[index].ownerPid = int32_t(pid);
            }
        }
    }

  private:
    xcb_connection_t* connection_;
    bool present_ = false;
    std::vector<std::pair<size_t, xcb_res_query_client_ids_cookie_t>> asked_;
};

// A manager's frame is never this thick; a larger value is a broken or hostile property.
constexpr uint32_t MAX_FRAME_EXTENT = 1024;

// The order of the checks decides. Override-redirect windows bypass the manager, so their hints
// are not looked at. A known type then wins over the states: a dock that is also marked "above"
// gets LAYER_DOCK (20), not LAYER_ABOVE (3). A type not listed here, such as a normal window's,
// falls through to the next one named and finally to the states.
int layerOf(const std::vector<uint32_t>& types, const std::vector<uint32_t>& states, bool overrideRedirect,
            const std::array<xcb_atom_t, ATOM_COUNT>& atoms) {
    if (overrideRedirect) return WindowInfo::LAYER_POPUP;
    // The first type the window names that we know decides, as the manager does it.
    for (uint32_t type : types) {
        if (type == atoms[TYPE_DESKTOP]) return WindowInfo::LAYER_DESKTOP;
        if (type == atoms[TYPE_DOCK]) return WindowInfo::LAYER_DOCK;
        if (type == atoms[TYPE_TOOLBAR] || type == atoms[TYPE_UTILITY]) return WindowInfo::LAYER_ABOVE;
        for (Atom popup : {TYPE_MENU, TYPE_DROPDOWN_MENU, TYPE_POPUP_MENU, TYPE_TOOLTIP, TYPE_NOTIFICATION,
                           TYPE_COMBO, TYPE_DND, TYPE_SPLASH})
            if (type == atoms[popup]) return WindowInfo::LAYER_POPUP;
    }
    const auto has = [&](Atom state) {
        return std::find(states.begin(), states.end(), atoms[state]) != states.end();
    };
    if (has(STATE_ABOVE)) return WindowInfo::LAYER_ABOVE;
    if (has(STATE_BELOW)) return WindowInfo::LAYER_BELOW;
    return WindowInfo::LAYER_NORMAL;
}

// The pending requests of one window. They are filled in by position in onScreenWindows, so the
// order of the members must match the order of the calls there.
struct Requests {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t pid;
    xcb_get_property_cookie_t types;
    xcb_get_property_cookie_t states;
    xcb_get_property_cookie_t extents;
};

} // namespace

X11WindowList::X11WindowList(xcb_connection_t* connection)
    : connection_(connection) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

std::optional<std::vector<WindowInfo>> X11WindowList::onScreenWindows(bool excludeDesktopElements) const {
    const auto atoms = internAtoms(connection_);
    // Each window's points come from the screen it lies on: screens may differ in scale.
    const ScreenPixelMap screens = ScreenPixelMap::current();

    // Bottom to top either way: the manager's stacking list, else the root's children.
    std::vector<uint32_t> windows =
        values32(connection_, xcb_get_property(connection_, 0, root_, atoms[CLIENT_LIST_STACKING],
                                               XCB_ATOM_WINDOW, 0, 1u << 16));
    // The list is empty when no window manager publishes one. The root's children then include
    // windows a manager would not list, such as menus and unmapped ones; the checks below sort
    // those out. Only a failed query gives nullopt: a root without children gives an empty list.
    if (windows.empty()) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }

    // All requests go out before the first reply is read: one round trip for the list.
    std::vector<Requests> requests;
    requests.reserve(windows.size());
    for (xcb_window_t window : windows) {
        requests.push_back({
            xcb_get_window_attributes(connection_, window),
            xcb_get_geometry(connection_, window),
            xcb_translate_coordinates(connection_, window, root_, 0, 0),
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            xcb_get_property(connection_, 0, window, atoms[WM_PID], XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(connection_, 0, window, atoms[WINDOW_TYPE], XCB_ATOM_ATOM, 0, 32),
            xcb_get_property(connection_, 0, window, atoms[WM_STATE], XCB_ATOM_ATOM, 0, 64),
            xcb_get_property(connection_, 0, window, atoms[FRAME_EXTENTS], XCB_ATOM_CARDINAL, 0, 4),
        });
    }

    std::vector<WindowInfo> list;
    ServerPids serverPids(connection_);
    for (size_t i = 0; i < windows.size(); ++i) {
        const Requests& request = requests[i];
        // Every reply is read, even of a window that is skipped, so none is left queued.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, request.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, request.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(connection_, request.origin, nullptr));
        const QString name = ownerName(connection_, request.wmClass);
        const std::vector<uint32_t> pid = values32(connection_, request.pid);
        const std::vector<uint32_t> types = values32(connection_, request.types);
        const std::vector<uint32_t> states = values32(connection_, request.states);
        const std::vector<uint32_t> extents = values32(connection_, request.extents);

        if (!attributes || !geometry || !origin) continue; // gone since the list was read
        // Input-only windows have no pixels. Viewable means that the window and all its ancestors
        // are mapped, so one inside an unmapped frame is dropped too.
        if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Checked apart from the map state, since a window can be marked hidden while it is still
        // mapped.
        if (std::find(states.begin(), states.end(), atoms[STATE_HIDDEN]) != states.end()) continue;

        WindowInfo info;
        info.number = windows[i];
        // The window sets this property itself, so it may be absent or out of range; ownerPid then
        // stays unset and the X server is asked below.
        if (pid.size() == 1 && pid[0] <= uint32_t(INT32_MAX)) info.ownerPid = int32_t(pid[0]);
        info.ownerName = name;
        info.layer = layerOf(types, states, attributes->override_redirect, atoms);
        // Skipped before ask() and push_back, so that the positions noted in serverPids stay those
        // of the list.
        if (excludeDesktopElements && info.layer == WindowInfo::LAYER_DESKTOP) continue;
        const int border = geometry->border_width;
        // The translated origin lies inside the X border and the size leaves the border out. With
        // origin (100, 50), size 300x200 and border 2 the result is (98, 48), 304x204.
        QRect bounds(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                     geometry->height + 2 * border);
        // Without exactly four values the bounds stay those of the window itself.
        if (extents.size() == 4) {
            // left, right, top, bottom
            std::array<int, 4> side{};
            // The limit is applied while the value is still unsigned: 0xFFFFFFFF becomes 1024,
            // where a cast first would have made it negative.
            for (size_t k = 0; k < side.size(); ++k) side[k] = int(std::min(extents[k], MAX_FRAME_EXTENT));
            // Extents 4, 4, 40, 4 turn a window at (104, 140) of 300x200 into (100, 100), 308x244.
            bounds.adjust(-side[0], -side[2], side[1], side[3]);
        }
        info.pixelBounds = bounds;
        info.bounds = screens.toPoints(QRectF(bounds));
        // Answers are read after the loop, so these requests too go out together.
        if (!info.ownerPid) serverPids.ask(list.size(), info.number);
        // This entry lands at the index just given to ask(), so nothing may be added to the list
        // between the two.
        list.push_back(info);
    }
    serverPids.answerInto(list);
    // The process ids had to be filled in first, as their indexes count from the bottom: of three
    // windows, index 0 becomes 2 here.
    std::reverse(list.begin(), list.end());
    return list;
}

namespace {

class NoWindowList : public WindowList {
  public:
    // nullopt and not an empty list, so that callers can tell "nobody to ask" from "no windows".
    std::optional<std::vector<WindowInfo>> onScreenWindows(bool) const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<WindowList> createWindowList() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Without a connection the function falls through to the list that gives none, so callers
        // never get a null pointer.
        if (x11 && x11->connection()) {
            return std::make_unique<X11WindowList>(x11->connection());
        }
    }
    return std::make_unique<NoWindowList>();
}

std::set<std::uint32_t> ownTopLevelWindowNumbers() {
    std::set<std::uint32_t> numbers;
    // On other platforms winId() is not an X window id and could match an unrelated number.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return numbers;
    // handle() first: winId() would make a native window for one that has none yet.
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle()) numbers.insert(static_cast<std::uint32_t>(window->winId()));
    return numbers;
}
