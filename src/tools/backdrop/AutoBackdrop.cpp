/*
 * Averages sampled pixels from the middle of an image, derives a darker or lighter colour from
 * that average by its luminance, and words the result as a message. The functions keep no state,
 * and each takes the colour the one before it returns.
 */
#include "tools/backdrop/AutoBackdrop.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

constexpr int SAMPLE_STEP = 8;
constexpr double LIGHT_LUMINANCE = 0.55;
constexpr double DARKEN = 0.32;
constexpr double LIGHTEN = 0.78;

} // namespace

std::optional<RGBColor> averageSampleColor(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0) return std::nullopt;
    double red = 0, green = 0, blue = 0;
    long count = 0;
    // Integer bounds: in an image 100 pixels wide the sampled columns are 20, 28 and so on to 76.
    for (int y = h / 5; y < (4 * h) / 5; y += SAMPLE_STEP) {
        for (int x = w / 5; x < (4 * w) / 5; x += SAMPLE_STEP) {
            const QColor pixel = image.pixelColor(x, y);
            if (!pixel.isValid() || pixel.alpha() == 0) continue;
            // Alpha is no weight: a partly transparent pixel counts as much as an opaque one.
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return RGBColor{red / double(count), green / double(count), blue / double(count), 1};
}

double luminance(const RGBColor& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

RGBColor contrastBackdropColor(const RGBColor& a) {
    if (luminance(a) > LIGHT_LUMINANCE) return {DARKEN * a.red, DARKEN * a.green, DARKEN * a.blue, 1};
    // Moves each component 78 % of the way to 1, so 0.5 becomes 0.89.
    return {a.red + (1 - a.red) * LIGHTEN, a.green + (1 - a.green) * LIGHTEN, a.blue + (1 - a.blue) * LIGHTEN, 1};
}

QString autoBackdropMessage(const RGBColor& c) {
    const auto byte = [](double component) {
        // Cuts where sRGBHex rounds: 0.5 gives 127 here, 128 there.
        return std::clamp(static_cast<int>(std::trunc(component * 255)), 0, 255);
    };
    return QString::asprintf("Auto backdrop #%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue));
}

QString pickedBackdropMessage(const RGBColor& color) {
    return QStringLiteral("Backdrop ") + sRGBHex(color);
}
