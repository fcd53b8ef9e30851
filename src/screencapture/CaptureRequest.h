#pragma once
// The helper's command line: "-x -R X,Y,W,H path" or "-x -l WINDOW path". Coordinates
// are X pixels of the root window, origin top left.
#include "screencapture/Geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The app's own image limits (its MAX_IMAGE_SIDE and MAX_IMAGE_PIXELS): a larger
// picture would be refused when the app reads it back, so the helper never makes one.
constexpr int MAX_OUTPUT_SIDE = 16384;
constexpr std::int64_t MAX_OUTPUT_PIXELS = 256'000'000;

// Whether a picture of `size` stays within those limits.
bool withinOutputLimits(Size size);

// The one-line refusal of a picture of `size` beyond the limits.
std::string beyondOutputLimitsMessage(Size size);

struct CaptureRequest {
    enum class Kind { region, window };
    Kind kind = Kind::region;
    Rect region;              // Kind::region: the area asked for, possibly reaching off the root
    std::uint32_t window = 0; // Kind::window: any X window id inside the window wanted
    std::string path;         // absolute path of the PNG to write, bytes as the system takes them
};

// The request, or the one-line reason the arguments are malformed.
std::variant<CaptureRequest, std::string> parseCaptureRequest(const std::vector<std::string_view>& arguments);
