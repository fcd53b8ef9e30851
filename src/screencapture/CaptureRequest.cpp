/*
 * Turns the helper's arguments into a checked request, or into the one-line reason they are
 * refused. The parser goes from left to right and returns at the first fault, so a bad region is
 * reported before a bad path. Numbers are read as long long and narrowed to int or 32 bits after
 * their range is checked. The size limits are a separate test, which the parser applies to a
 * region; a window's size isn't known at this point.
 */
#include "screencapture/CaptureRequest.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// X11 coordinates are 16-bit: an area starting further away lies beyond any X screen.
constexpr int MAX_COORDINATE = 32767;

// Up to ten decimal digits, with a leading minus where `signedNumber`; nothing else.
std::optional<long long> decimal(std::string_view text, bool signedNumber) {
    // A lone "-" ends up empty here and is refused, while "-0" gives 0. Ten digits reach at most
    // 9,999,999,999, so the sum below can't overflow; leading zeros count towards the ten.
    bool negative = false;
    if (signedNumber && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return negative ? -value : value;
}

std::string joined(std::string_view first, std::string_view second) {
    std::string text(first);
    text += second;
    return text;
}

} // namespace

// Both tests are needed: 16384x16384 passes the side limit but has 268,435,456 pixels and fails,
// while 16000x16000 is exactly at the limit and passes.
bool withinOutputLimits(Size size) {
    return size.width >= 1 && size.height >= 1 && size.width <= MAX_OUTPUT_SIDE &&
           size.height <= MAX_OUTPUT_SIDE && std::int64_t(size.width) * size.height <= MAX_OUTPUT_PIXELS;
}

std::string beyondOutputLimitsMessage(Size size) {
    return "a picture of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
           " pixels is larger than the limit of " + std::to_string(MAX_OUTPUT_SIDE) + " a side and " +
           std::to_string(MAX_OUTPUT_PIXELS) + " pixels";
}

std::variant<CaptureRequest, std::string>
parseCaptureRequest(const std::vector<std::string_view>& arguments) {
    if (arguments.size() != 4)
        return std::string("usage: caselume-screencapture -x (-R X,Y,W,H | -l WINDOW) PATH");
    if (arguments[0] != "-x") return std::string("the first argument must be -x");

    CaptureRequest request;
    if (arguments[1] == "-R") {
        const std::string_view text = arguments[2];
        std::vector<std::string_view> parts;
        // Empty parts are kept: "1,,3,4" gives four parts and fails in decimal(), and "1,2,3,4,"
        // gives five and fails the count.
        for (std::size_t start = 0;;) {
            const std::size_t comma = text.find(',', start);
            parts.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (parts.size() != 4) return joined("the region must be X,Y,W,H: ", text);
        long long numbers[4];
        for (int i = 0; i < 4; ++i) {
            const auto number = decimal(parts[i], true);
            if (!number) return joined("not a whole number in the region: ", text);
            numbers[i] = *number;
        }
        if (numbers[2] < 1 || numbers[3] < 1)
            return joined("the region's width and height must be at least 1: ", text);
        if (std::abs(numbers[0]) > MAX_COORDINATE || std::abs(numbers[1]) > MAX_COORDINATE)
            return joined("the region lies beyond any X screen: ", text);
        // The sides are compared as long long first, because ten digits may not fit the int of a
        // Size. The message caps them for the same reason, so a width of 9999999999 is reported as
        // 2147483647.
        if (numbers[2] > MAX_OUTPUT_SIDE || numbers[3] > MAX_OUTPUT_SIDE ||
            !withinOutputLimits({int(numbers[2]), int(numbers[3])}))
            return beyondOutputLimitsMessage({int(std::min<long long>(numbers[2], INT_MAX)),
                                              int(std::min<long long>(numbers[3], INT_MAX))});
        request.kind = CaptureRequest::Kind::region;
        request.region = {int(numbers[0]), int(numbers[1]), int(numbers[2]), int(numbers[3])};
    } else if (arguments[1] == "-l") {
        const auto window = decimal(arguments[2], false);
        // Ten digits can exceed 32 bits, so without the upper bound 4294967297 would be cut down
        // to window 1.
        if (!window || *window == 0 || *window > 0xFFFFFFFFll)
            return joined("not a window number: ", arguments[2]);
        request.kind = CaptureRequest::Kind::window;
        request.window = std::uint32_t(*window);
    } else {
        return std::string("the second argument must be -R or -l");
    }

    if (arguments[3].empty() || arguments[3].front() != '/')
        return std::string("the output path must be absolute");
    request.path = arguments[3];
    return request;
}
