/*
 * Holds the tables behind the style enumerations, moves a StyleConfig to and from Settings, and
 * matches an image's pixel size to a phone model. An enumeration's raw value is both the index
 * into its table and the integer that is stored, so row order, declaration order and saved
 * settings depend on one another. Loading starts from the struct's defaults and replaces a field
 * only when a usable value is found.
 */
#include "style/StyleConfig.h"

#include "platform/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct BackdropRow {
    const char* title;
    RGBColor top;
    RGBColor bottom;
};

// Gives exactly what styleRGB gives. The rows that use it repeat one colour as top and bottom, so
// a gradient between the two is flat.
constexpr RGBColor solid(int r, int g, int b) {
    return styleRGB(r, g, b);
}

// Indexed by rawValue(Backdrop), so each row must stand at its enumerator's position, from None at
// 0 to Custom at 31. A row out of place gives wrong titles and colours, and a new enumerator
// anywhere but at the end also changes what numbers already stored mean. Custom's real colour is
// StyleConfig::customBackdropColor, not this row.
const std::array<BackdropRow, 32> BACKDROPS = {{
    {"None", RGBColor::transparent(), RGBColor::transparent()},
    {"Ocean", styleRGB(36, 110, 180), styleRGB(12, 40, 80)},
    {"Lagoon", styleRGB(24, 160, 160), styleRGB(10, 90, 110)},
    {"Sky", styleRGB(120, 185, 240), styleRGB(215, 238, 252)},
    {"Horizon", styleRGB(250, 200, 140), styleRGB(245, 130, 110)},
    {"Dusk", styleRGB(88, 70, 150), styleRGB(200, 110, 160)},
    {"Sunset", styleRGB(250, 140, 70), styleRGB(215, 60, 90)},
    {"Peach", styleRGB(255, 205, 165), styleRGB(250, 150, 120)},
    {"Rose", styleRGB(245, 160, 185), styleRGB(225, 95, 135)},
    {"Lavender", styleRGB(190, 175, 235), styleRGB(140, 120, 205)},
    {"Violet", styleRGB(105, 70, 190), styleRGB(55, 35, 110)},
    {"Mint", styleRGB(175, 240, 205), styleRGB(95, 195, 150)},
    {"Forest", styleRGB(50, 110, 70), styleRGB(18, 55, 32)},
    {"Lime", styleRGB(205, 235, 120), styleRGB(130, 195, 70)},
    {"Gold", styleRGB(245, 205, 90), styleRGB(215, 150, 45)},
    {"Copper", styleRGB(200, 130, 85), styleRGB(130, 75, 45)},
    {"Midnight", styleRGB(30, 38, 70), styleRGB(8, 10, 22)},
    {"Slate", styleRGB(130, 142, 158), styleRGB(70, 80, 95)},
    {"Berry", styleRGB(165, 55, 110), styleRGB(95, 30, 85)},
    {"White", solid(255, 255, 255), solid(255, 255, 255)},
    {"Ivory", solid(247, 243, 235), solid(247, 243, 235)},
    {"Sand", solid(232, 214, 183), solid(232, 214, 183)},
    {"Gray", solid(150, 152, 158), solid(150, 152, 158)},
    {"Charcoal", solid(52, 54, 60), solid(52, 54, 60)},
    {"Black", solid(10, 10, 12), solid(10, 10, 12)},
    {"Red", solid(215, 60, 55), solid(215, 60, 55)},
    {"Orange", solid(240, 135, 45), solid(240, 135, 45)},
    {"Yellow", solid(245, 205, 70), solid(245, 205, 70)},
    {"Green", solid(70, 165, 90), solid(70, 165, 90)},
    {"Blue", solid(55, 110, 200), solid(55, 110, 200)},
    {"Purple", solid(125, 85, 195), solid(125, 85, 195)},
    {"Custom", RGBColor::transparent(), RGBColor::transparent()},
}};

struct ModelRow {
    const char* title;
    PixelSize screen;
    double cornerFactor;
};

// Indexed by rawValue(ModelPreset), with screens in portrait. The first two rows share one screen
// size, which matters to the search order in detectModel.
const std::array<ModelRow, 4> MODELS = {{
    {"iPhone 15", {1179, 2556}, 0.97},
    {"iPhone 16", {1179, 2556}, 1.0},
    {"iPhone 17", {1206, 2622}, 1.03},
    {"iPhone Air", {1260, 2736}, 1.06},
}};

// load and save must use the same names. Changing a string makes load treat a value stored under
// the old one as absent.
const char* const KEY_CANVAS = "style.canvas";
const char* const KEY_BACKDROP = "style.backdrop";
const char* const KEY_FINISH = "style.finish";
const char* const KEY_MODEL = "style.model";
const char* const KEY_ISLAND = "style.island";
const char* const KEY_ROUNDED = "style.roundedBackdrop";
const char* const KEY_RED = "style.customBackdropRed";
const char* const KEY_GREEN = "style.customBackdropGreen";
const char* const KEY_BLUE = "style.customBackdropBlue";

// Leaves the field as it was, at its default, when the key gives no integer or the number is out
// of range. A stored backdrop of 40 fails the limit of 32 in fromRawValue, so Backdrop::none
// stays.
template <class E> void loadCase(const Settings& settings, const char* key, E& field) {
    const auto raw = settings.integer(QLatin1String(key));
    if (!raw) return;
    if (const auto value = fromRawValue<E>(*raw)) field = *value;
}

} // namespace

QString title(CanvasSize canvas) {
    // In declaration order, like the other title arrays here. The lookup has no bounds check, so
    // the value must be a declared enumerator.
    static const char* const titles[] = {"Auto", "1:1", "4:5", "3:4", "16:9", "9:16"};
    return QString::fromUtf8(titles[rawValue(canvas)]);
}

std::optional<QString> use(CanvasSize canvas) {
    // The null entry at index 0 marks auto_ as having no use text; menuTitle tells it from the
    // fixed ratios by that.
    static const char* const uses[] = {nullptr, "Instagram Post", "Instagram Portrait",
                                       "Photo", "YouTube / X",    "Reels / TikTok / Shorts"};
    const char* text = uses[rawValue(canvas)];
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}

QString menuTitle(CanvasSize canvas) {
    const auto useText = use(canvas);
    if (!useText) return QStringLiteral("Auto · as framed");
    return title(canvas) + QStringLiteral(" · ") + *useText;
}

// An empty result means no fixed ratio, so callers must handle it. The others are width over
// height: portrait45 is 4 / 5 = 0.8 and story is 9 / 16 = 0.5625.
std::optional<double> ratio(CanvasSize canvas) {
    switch (canvas) {
    case CanvasSize::auto_:
        return std::nullopt;
    case CanvasSize::square:
        return 1.0;
    case CanvasSize::portrait45:
        return 0.8;
    case CanvasSize::portrait34:
        return 0.75;
    case CanvasSize::wide:
        return 16.0 / 9.0;
    case CanvasSize::story:
        return 0.5625;
    }
    // Reached only by a value that is not a declared enumerator, which a cast can produce.
    return std::nullopt;
}

QString title(Backdrop backdrop) {
    return QString::fromUtf8(BACKDROPS[rawValue(backdrop)].title);
}
RGBColor topColor(Backdrop backdrop) {
    return BACKDROPS[rawValue(backdrop)].top;
}
RGBColor bottomColor(Backdrop backdrop) {
    return BACKDROPS[rawValue(backdrop)].bottom;
}

QString title(FrameFinish finish) {
    static const char* const titles[] = {"Black", "Silver", "Titanium", "White", "No phone"};
    return QString::fromUtf8(titles[rawValue(finish)]);
}

RGBColor bezelColor(FrameFinish finish) {
    switch (finish) {
    case FrameFinish::silver:
        return styleRGB(198, 200, 205);
    case FrameFinish::titanium:
        return styleRGB(163, 152, 138);
    case FrameFinish::white:
        return styleRGB(238, 238, 240);
    // Both take the near-black colour below, so a caller gets an opaque colour even for none.
    case FrameFinish::black:
    case FrameFinish::none:
        break;
    }
    return {0.09, 0.09, 0.12, 1.0};
}

QString title(ModelPreset model) {
    return QString::fromUtf8(MODELS[rawValue(model)].title);
}
PixelSize screenPixels(ModelPreset model) {
    return MODELS[rawValue(model)].screen;
}
double portraitRatio(ModelPreset model) {
    const PixelSize size = screenPixels(model);
    // The casts prevent integer division, which would give 0. For 1179 x 2556 the result is about
    // 0.4613.
    return static_cast<double>(size.width) / static_cast<double>(size.height);
}
bool hasDynamicIsland(ModelPreset) {
    return true;
}
double cornerRadiusFactor(ModelPreset model) {
    return MODELS[rawValue(model)].cornerFactor;
}

StyleConfig StyleConfig::load(const Settings& settings) {
    StyleConfig style;
    loadCase(settings, KEY_CANVAS, style.canvas);
    loadCase(settings, KEY_BACKDROP, style.backdrop);
    loadCase(settings, KEY_FINISH, style.finish);
    loadCase(settings, KEY_MODEL, style.model);
    if (const auto island = settings.boolean(QLatin1String(KEY_ISLAND))) style.island = *island;
    if (const auto rounded = settings.boolean(QLatin1String(KEY_ROUNDED))) style.roundedBackdrop = *rounded;

    // Red decides whether a custom colour is stored at all: green and blue without it are ignored
    // and the default colour stays.
    if (settings.contains(QLatin1String(KEY_RED))) {
        // A missing component reads as 0; one that is stored but not a finite number
        // keeps the default colour rather than loading garbage.
        bool usable = true;
        auto component = [&](const char* key) {
            if (!settings.contains(QLatin1String(key))) return 0.0;
            const auto value = settings.real(QLatin1String(key));
            if (!value || !std::isfinite(*value)) {
                usable = false;
                return 0.0;
            }
            return std::clamp(*value, 0.0, 1.0);
        };
        // All three components are read before `usable` is tested, as one bad component rejects
        // the whole colour. Red 1.5, green 0.5 and no blue load as (1, 0.5, 0). Alpha is not
        // stored, so it is set to 1.
        const RGBColor loaded{component(KEY_RED), component(KEY_GREEN), component(KEY_BLUE), 1.0};
        if (usable) style.customBackdropColor = loaded;
    }
    return style;
}

void StyleConfig::save(Settings& settings) const {
    settings.setInteger(QLatin1String(KEY_CANVAS), rawValue(canvas));
    settings.setInteger(QLatin1String(KEY_BACKDROP), rawValue(backdrop));
    settings.setInteger(QLatin1String(KEY_FINISH), rawValue(finish));
    settings.setInteger(QLatin1String(KEY_MODEL), rawValue(model));
    settings.setBoolean(QLatin1String(KEY_ISLAND), island);
    settings.setBoolean(QLatin1String(KEY_ROUNDED), roundedBackdrop);
    const RGBColor& c = customBackdropColor;
    // If a component is not finite, the three colour keys keep what they held before, and the next
    // load reads that colour.
    if (std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue)) {
        settings.setReal(QLatin1String(KEY_RED), c.red);
        settings.setReal(QLatin1String(KEY_GREEN), c.green);
        settings.setReal(QLatin1String(KEY_BLUE), c.blue);
    }
}

// Works in two passes: first an exact size in either orientation, then the nearest aspect ratio
// within a tolerance. The first pass goes in raw-value order, so 1179 x 2556 returns iPhone 15,
// whatever the fallback.
ModelPreset detectModel(int pixelWidth, int pixelHeight, ModelPreset fallback) {
    for (ModelPreset model : allCases<ModelPreset>()) {
        const PixelSize screen = screenPixels(model);
        if ((screen.width == pixelWidth && screen.height == pixelHeight) ||
            (screen.width == pixelHeight && screen.height == pixelWidth))
            return model;
    }
    // Keeps a zero or negative side out of the division below.
    if (pixelWidth < 1 || pixelHeight < 1) return fallback;
    // Shorter side over longer, so that a landscape image compares with the portrait ratios.
    const double r = static_cast<double>(std::min(pixelWidth, pixelHeight)) /
                     static_cast<double>(std::max(pixelWidth, pixelHeight));
    std::optional<ModelPreset> best;
    double bestDiff = std::numeric_limits<double>::max();
    for (ModelPreset model : allCases<ModelPreset>()) {
        const double d = std::fabs(portraitRatio(model) - r);
        // Strictly less, so the earlier model wins a tie, as between the first two, whose ratios
        // are equal.
        if (d < bestDiff) {
            bestDiff = d;
            best = model;
        }
    }
    // A 1080 x 2340 image has ratio 0.4615, within 0.0003 of iPhone 15, and matches. At 1080 x
    // 1920 the ratio is 0.5625, about 0.1 away from the nearest model, so the fallback is
    // returned.
    if (best && bestDiff <= 0.01) return *best;
    return fallback;
}

QString sRGBHex(const RGBColor& color) {
    auto byte = [](double component) {
        // Must come before the cast, since converting NaN to int is undefined. Finite values round
        // to nearest: 0.5 gives 127.5, then 128, shown as 80.
        if (!std::isfinite(component)) return 0;
        return static_cast<int>(std::clamp(std::round(component * 255.0), 0.0, 255.0));
    };
    return QString::asprintf("#%02X%02X%02X", byte(color.red), byte(color.green), byte(color.blue));
}
