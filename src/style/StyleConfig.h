#pragma once
// The mockup style: what a framed phone mockup looks like, its four enumerations
// with their tables, and its stored form. Pure model code, usable on any thread;
// load() and save() run on the main thread.
#include <QString>

#include <array>
#include <optional>
#include <vector>

class Settings;

// A colour with red, green, blue and alpha from 0 to 1. The tables' calibrated RGB,
// the canvases' device RGB and sRGB are treated as one space.
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr RGBColor transparent() { return {0, 0, 0, 0}; }
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

// The table colour (r/255, g/255, b/255), alpha 1.
constexpr RGBColor styleRGB(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// Every enumeration's raw value is its position in declaration order; it is the tag of
// its menu and pop-up items and the value stored in the settings.
enum class CanvasSize : int { auto_, square, portrait45, portrait34, wide, story };
enum class Backdrop : int {
    none,
    ocean,
    lagoon,
    sky,
    horizon,
    dusk,
    sunset,
    peach,
    rose,
    lavender,
    violet,
    mint,
    forest,
    lime,
    gold,
    copper,
    midnight,
    slate,
    berry,
    solidWhite,
    solidIvory,
    solidSand,
    solidGray,
    solidCharcoal,
    solidBlack,
    solidRed,
    solidOrange,
    solidYellow,
    solidGreen,
    solidBlue,
    solidPurple,
    custom
};
enum class FrameFinish : int { black, silver, titanium, white, none };
enum class ModelPreset : int { iphone15, iphone16, iphone17, iphoneAir };

template <class E> constexpr int caseCount();
template <> constexpr int caseCount<CanvasSize>() {
    return 6;
}
template <> constexpr int caseCount<Backdrop>() {
    return 32;
}
template <> constexpr int caseCount<FrameFinish>() {
    return 5;
}
template <> constexpr int caseCount<ModelPreset>() {
    return 4;
}

template <class E> constexpr int rawValue(E value) {
    return static_cast<int>(value);
}

// The case with this raw value; none outside the enumeration's range.
template <class E> constexpr std::optional<E> fromRawValue(long long raw) {
    if (raw < 0 || raw >= caseCount<E>()) return std::nullopt;
    return static_cast<E>(raw);
}

// The cases in raw-value order.
template <class E> std::vector<E> allCases() {
    std::vector<E> cases;
    for (int raw = 0; raw < caseCount<E>(); ++raw)
        cases.push_back(static_cast<E>(raw));
    return cases;
}

QString title(CanvasSize canvas);
std::optional<QString> use(CanvasSize canvas);
QString menuTitle(CanvasSize canvas);
std::optional<double> ratio(CanvasSize canvas); // width over height

QString title(Backdrop backdrop);
// none and custom give the transparent colour; the renderer handles both first.
RGBColor topColor(Backdrop backdrop);
RGBColor bottomColor(Backdrop backdrop);

QString title(FrameFinish finish);
RGBColor bezelColor(FrameFinish finish);

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
QString title(ModelPreset model);
PixelSize screenPixels(ModelPreset model); // portrait
double portraitRatio(ModelPreset model);
bool hasDynamicIsland(ModelPreset model);
double cornerRadiusFactor(ModelPreset model);

// A plain value, copied freely: background work renders with its own copy.
struct StyleConfig {
    CanvasSize canvas = CanvasSize::auto_;
    Backdrop backdrop = Backdrop::none;
    FrameFinish finish = FrameFinish::black;
    ModelPreset model = ModelPreset::iphone16;
    bool island = false;
    bool roundedBackdrop = false;
    RGBColor customBackdropColor = styleRGB(64, 120, 210);

    // The stored style, defaults wherever nothing usable is stored. Never fails.
    static StyleConfig load(const Settings& settings);
    // Writes every "style." key.
    void save(Settings& settings) const;
};

// The model whose screen matches an image of this pixel size, else fallback.
ModelPreset detectModel(int pixelWidth, int pixelHeight, ModelPreset fallback);

// "#RRGGBB" in upper-case hexadecimal; components are clamped to 0...1, a component
// that is not a number counts as 0.
QString sRGBHex(const RGBColor& color);
