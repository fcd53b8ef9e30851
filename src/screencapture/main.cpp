// caselume-screencapture: writes a PNG of an area of the X screen, or of one window
// with its window-manager frame. Exit 0 only with the complete file in place; 2 for
// malformed arguments; 1 for any other failure. Each failure prints one line on stderr.
//
// Areas asked for beyond the root window come out black, so a region always gives an
// image of exactly the size asked for. A window comes whole, even where it reaches off
// the screen, except where the X server lacks the Composite extension: then its part on
// the screen.
#include "platform/PngWriter.h"
#include "screencapture/CaptureRequest.h"
#include "screencapture/OutputFile.h"
#include "screencapture/ScreenGrab.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "caselume-screencapture: %s\n", message.c_str());
    return status;
}

xcb_screen_t* screenOf(xcb_connection_t* connection, int number) {
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; iterator.rem; --number, xcb_screen_next(&iterator))
        if (number == 0) return iterator.data;
    return nullptr;
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The grab asked for, on `connection`, which must outlive it.
std::variant<Grab, std::string> grab(const CaptureRequest& request, Connection& connection) {
    int screenNumber = 0;
    connection.reset(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get())) return std::string("cannot connect to the X display");
    xcb_screen_t* screen = screenOf(connection.get(), screenNumber);
    if (!screen) return std::string("the X display has no such screen");
    if (request.kind == CaptureRequest::Kind::region)
        return grabRegion(connection.get(), screen, request.region);
    return grabWindow(connection.get(), screen, screenNumber, request.window);
}

// A colour of a pixel with premultiplied `alpha` (1 to 254) made straight, rounded.
unsigned char unpremultiplied(std::uint32_t colour, std::uint32_t alpha) {
    return static_cast<unsigned char>((colour * 255 + alpha / 2) / alpha);
}

// One row of `width` pixels as straight R G B (A) bytes at `into`; without `alpha`, the
// top byte of each word is left out.
void pixelsOfRow(const std::uint32_t* pixels, int width, bool alpha, unsigned char* into) {
    if (!alpha) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[x];
            into[0] = static_cast<unsigned char>(pixel >> 16);
            into[1] = static_cast<unsigned char>(pixel >> 8);
            into[2] = static_cast<unsigned char>(pixel);
            into += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixels[x];
        const std::uint32_t a = pixel >> 24;
        const std::uint32_t r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        if (a == 0xff) {
            into[0] = static_cast<unsigned char>(r);
            into[1] = static_cast<unsigned char>(g);
            into[2] = static_cast<unsigned char>(b);
        } else if (a == 0) {
            into[0] = into[1] = into[2] = 0;
        } else {
            into[0] = unpremultiplied(r, a);
            into[1] = unpremultiplied(g, a);
            into[2] = unpremultiplied(b, a);
        }
        into[3] = static_cast<unsigned char>(a);
        into += 4;
    }
}

// Encodes the picture a row at a time straight into the file, reading its pixels as it
// goes; the error's one line, if any.
std::optional<std::string> writePicture(Grab& picture, const std::string& path) {
    OutputFile file(path);
    if (!file.open()) return file.errorString();
    const bool alpha = picture.alpha;
    const int channels = alpha ? 4 : 3;
    png::StreamWriter png(picture.size.width, picture.size.height,
                          alpha ? png::Channels::rgba : png::Channels::rgb, [&file](png::Bytes bytes) {
                              return file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                          });

    // Beyond the part read, every pixel is opaque black.
    std::vector<unsigned char> black(std::size_t(png.rowBytes()), 0);
    if (alpha)
        for (std::size_t i = 3; i < black.size(); i += 4)
            black[i] = 0xff;
    std::vector<unsigned char> row = black;
    const Rect& part = picture.part;
    Strip strip;
    bool written = png.begin();
    for (int y = 0; written && y < picture.size.height; ++y) {
        if (y < part.y || y >= part.bottom()) {
            written = png.writeRow(black.data());
            continue;
        }
        if (strip.rows == 0) {
            auto next = picture.pixels->next();
            if (const auto* error = std::get_if<std::string>(&next)) return *error;
            strip = std::get<Strip>(next);
        }
        pixelsOfRow(strip.words, part.width, alpha, row.data() + std::size_t(part.x) * channels);
        strip.words += part.width;
        --strip.rows;
        written = png.writeRow(row.data());
    }
    written = written && png.finish();
    if (!written)
        return file.errorString().empty() ? "cannot encode the PNG for " + path : file.errorString();
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = parseCaptureRequest(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) return fail(2, *error);
    const auto& request = std::get<CaptureRequest>(parsed);

    Connection connection(nullptr, &xcb_disconnect);
    auto grabbed = grab(request, connection);
    if (const auto* error = std::get_if<std::string>(&grabbed)) return fail(1, *error);
    if (const auto error = writePicture(std::get<Grab>(grabbed), request.path)) return fail(1, *error);
    return 0;
}
