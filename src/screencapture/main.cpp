// caselume-screencapture: writes a PNG of an area of the X screen, or of one window
// with its window-manager frame. Exit 0 only with the complete file in place; 2 for
// malformed arguments; 1 for any other failure. Each failure prints one line on stderr.
//
// Areas asked for beyond the root window come out black, so a region always gives an
// image of exactly the size asked for. A window partly off the screen gives its part
// on the screen.
#include "screencapture/CaptureRequest.h"
#include "screencapture/ScreenGrab.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace {

int fail(int status, const QString& message) {
    std::fprintf(stderr, "caselume-screencapture: %s\n", qUtf8Printable(message));
    return status;
}

xcb_screen_t* screenOf(xcb_connection_t* connection, int number) {
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; iterator.rem; --number, xcb_screen_next(&iterator))
        if (number == 0) return iterator.data;
    return nullptr;
}

std::variant<QImage, QString> grab(const CaptureRequest& request) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) return QStringLiteral("cannot connect to the X display");
    xcb_screen_t* screen = screenOf(connection.get(), screenNumber);
    if (!screen) return QStringLiteral("the X display has no such screen");
    if (request.kind == CaptureRequest::Kind::region)
        return grabRegion(connection.get(), screen, request.region);

    const auto frame = windowFrame(connection.get(), screen, request.window);
    if (const auto* error = std::get_if<QString>(&frame)) return *error;
    const QRect onScreen =
        std::get<QRect>(frame).intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (onScreen.isEmpty()) return QStringLiteral("the window is not on screen: %1").arg(request.window);
    return grabRegion(connection.get(), screen, onScreen);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const auto parsed = parseCaptureRequest(arguments);
    if (const auto* error = std::get_if<QString>(&parsed)) return fail(2, *error);
    const auto& request = std::get<CaptureRequest>(parsed);

    const auto grabbed = grab(request);
    if (const auto* error = std::get_if<QString>(&grabbed)) return fail(1, *error);

    // Written beside the target and renamed into place, so a reader never sees half a file.
    QSaveFile file(request.path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(1, QStringLiteral("cannot write %1: %2").arg(request.path, file.errorString()));
    if (!std::get<QImage>(grabbed).save(&file, "PNG"))
        return fail(1, QStringLiteral("cannot encode the PNG for %1").arg(request.path));
    if (!file.commit())
        return fail(1, QStringLiteral("cannot write %1: %2").arg(request.path, file.errorString()));
    return 0;
}
