// caselume-screencapture: writes a PNG of an area of the X screen, or of one window
// with its window-manager frame. Exit 0 only with the complete file in place; 2 for
// malformed arguments; 1 for any other failure. Each failure prints one line on stderr.
//
// Areas asked for beyond the root window come out black, so a region always gives an
// image of exactly the size asked for. A window comes whole, even where it reaches off
// the screen, except where the X server lacks the Composite extension: then its part on
// the screen.
#include "screencapture/CaptureRequest.h"
#include "screencapture/OutputFile.h"
#include "screencapture/PngStream.h"
#include "screencapture/ScreenGrab.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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

std::variant<Grab, QString> grab(const CaptureRequest& request) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) return QStringLiteral("cannot connect to the X display");
    xcb_screen_t* screen = screenOf(connection.get(), screenNumber);
    if (!screen) return QStringLiteral("the X display has no such screen");
    if (request.kind == CaptureRequest::Kind::region)
        return grabRegion(connection.get(), screen, request.region);
    return grabWindow(connection.get(), screen, screenNumber, request.window);
}

// One row of the picture's part `row` of `image` (straight RGB or RGBA bytes) at `into`.
void pixelsOfRow(const QImage& image, int row, bool alpha, unsigned char* into) {
    const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = alpha ? qUnpremultiply(pixels[x]) : pixels[x];
        *into++ = static_cast<unsigned char>(qRed(pixel));
        *into++ = static_cast<unsigned char>(qGreen(pixel));
        *into++ = static_cast<unsigned char>(qBlue(pixel));
        if (alpha) *into++ = static_cast<unsigned char>(qAlpha(pixel));
    }
}

// Encodes the picture a row at a time straight into the file; the error's one line, if any.
std::optional<QString> writePicture(const Grab& picture, const QString& path) {
    OutputFile file(path);
    if (!file.open()) return file.errorString();
    const bool alpha = picture.image.hasAlphaChannel();
    const int channels = alpha ? 4 : 3;
    PngStream png(picture.size, alpha ? PngStream::Channels::rgba : PngStream::Channels::rgb,
                  [&file](const char* data, std::size_t size) { return file.write(data, size); });

    // Beyond the part read, every pixel is opaque black.
    std::vector<unsigned char> black(std::size_t(png.rowBytes()), 0);
    if (alpha)
        for (std::size_t i = 3; i < black.size(); i += 4)
            black[i] = 0xff;
    std::vector<unsigned char> row = black;
    const QRect part(picture.offset, picture.image.size());
    bool written = png.begin();
    for (int y = 0; written && y < picture.size.height(); ++y) {
        if (y < part.top() || y > part.bottom()) {
            written = png.writeRow(black.data());
            continue;
        }
        pixelsOfRow(picture.image, y - part.top(), alpha, row.data() + std::size_t(part.left()) * channels);
        written = png.writeRow(row.data());
    }
    written = written && png.finish();
    if (!written)
        return file.errorString().isEmpty() ? QStringLiteral("cannot encode the PNG for %1").arg(path)
                                            : file.errorString();
    if (!file.commit()) return file.errorString();
    return std::nullopt;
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
    if (const auto error = writePicture(std::get<Grab>(grabbed), request.path)) return fail(1, *error);
    return 0;
}
