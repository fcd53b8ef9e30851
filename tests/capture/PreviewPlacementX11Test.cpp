// Where the preview opens on a real X server with a window manager that decorates it
// (Xvfb + openbox): its title bar must be on the screen, whatever the frame's place.
#include "capture/CaptureFixture.h"
#include "core/ScreenCoordinates.h"

#include <QImage>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The window's frame on the root window: where the X server has its contents, grown by
// the window manager's _NET_FRAME_EXTENTS. Empty until the manager has decorated it.
QRect frameOnScreen(const QWidget& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char* name = "_NET_FRAME_EXTENTS";
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    auto* extents = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    auto* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    QRect frame;
    if (extents && origin && xcb_get_property_value_length(extents) == 16) {
        const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(extents));
        if (e[2] > 0)
            frame = QRect(origin->dst_x, origin->dst_y, window.width(), window.height())
                        .adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }
    free(atom);
    free(extents);
    free(origin);
    xcb_disconnect(connection);
    return frame;
}

class PreviewPlacementX11 : public CaptureFixture {};

TEST_F(PreviewPlacementX11, APreviewBesideAFrameAtTheTopOpensWithItsTitleBarOnScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // A landscape frame window at the very top of the screen, at the left: the preview
    // beside it, centred on it, would start above the screen and is held at its top.
    frame.screenArea = {0, 0, 700, 340};
    QWidget& window = frame.makeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << "taken in by the window manager";
    const QRect placed = window.geometry();
    setGlobalFrame(&window, fromQtRect(QRectF(0, 0, placed.width(), placed.height()), globalSpaceHeight()));
    // The window manager keeps its title bar on screen, below the top.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window.geometry().x() == 0 && window.geometry().y() < placed.y();
    })) << window.geometry().y();

    const QString image = dir.filePath(QStringLiteral("shot.png"));
    QImage picture(400, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(image));
    preview().openFileInPreview(image);
    ASSERT_TRUE(preview().previewWindow());
    QWidget& previewWindow = *preview().previewWindow();

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect decorated;
    const bool ok = QTest::qWaitFor(
        [&] {
            decorated = frameOnScreen(previewWindow);
            return !decorated.isEmpty() && screen.contains(decorated);
        },
        3000);
    EXPECT_TRUE(ok) << "frame at " << decorated.x() << "," << decorated.y() << " " << decorated.width() << "x"
                    << decorated.height();
}

} // namespace
