/*
 * Lays out a phone mockup by arithmetic alone, each step reading the ones before it. The source's
 * shorter side gives the scale, the scale gives bezel and padding, and these give the canvas. The
 * screen is then centred on the canvas, and body, buttons and island are placed from the screen,
 * so the order cannot be changed freely. Backdrop gradients are split into flat bands separately,
 * from a rectangle and two colours.
 */
#include "style/MockupGeometry.h"

#include "platform/ImageFile.h"

#include <algorithm>
#include <cmath>

namespace {

// Canvas sizes are rounded up; the tolerance keeps a sum such as 1302 + 88 + 200 from
// growing a pixel through the last bit of a double.
double ceilPixels(double size) {
    // 1590.00000001 stays 1590, while 1590.2 becomes 1591.
    return std::ceil(size - 1e-7);
}

} // namespace

MockupGeometry mockupGeometry(int w, int h, const StyleConfig& style) {
    MockupGeometry g;
    MockupGeometry refused;
    refused.withinLimits = false;
    if (w < 1 || h < 1) return refused;
    g.framed = style.finish != FrameFinish::none;
    g.portrait = h >= w;
    const double shorter = std::min(w, h);
    const double longer = std::max(w, h);
    g.s = shorter / 1302.0;
    const double s = g.s;

    if (g.framed) {
        // The floors keep small phones recognisable: a shorter side of 1302 gives bezel 44 and
        // padding 100, but one of 130 would give about 4.4 and 10, raised to 8 and 24.
        g.screenRadius = std::max(12.0, 90 * s * cornerRadiusFactor(style.model));
        g.bezel = std::max(8.0, 44 * s);
        g.bodyRadius = g.screenRadius + 0.75 * g.bezel;
        g.padding = std::max(24.0, 100 * s);
    } else {
        g.screenRadius = std::max(8.0, 0.025 * shorter);
        g.bezel = 0;
        g.bodyRadius = g.screenRadius;
        g.padding = std::max(48.0, 0.08 * longer);
    }

    const double contentWidth = w + 2 * g.bezel + 2 * g.padding;
    const double contentHeight = h + 2 * g.bezel + 2 * g.padding;
    double canvasWidth = contentWidth;
    double canvasHeight = contentHeight;
    if (const auto q = ratio(style.canvas)) {
        // The canvas grows to the ratio (width over height) and never cuts into the content: 1000
        // x 2000 at ratio 1 becomes 2000 x 2000, and at 0.25 it becomes 1000 x 4000.
        canvasWidth = std::max(contentWidth, contentHeight * *q);
        canvasHeight = canvasWidth / *q;
    }
    // Checked before the sizes become ints, which a huge source would overflow.
    if (!withinImageLimits(qint64(ceilPixels(canvasWidth)), qint64(ceilPixels(canvasHeight)))) return refused;
    g.canvasWidth = int(ceilPixels(canvasWidth));
    g.canvasHeight = int(ceilPixels(canvasHeight));

    // The screen sits on whole pixels so that each source pixel covers exactly one
    // canvas pixel; the body grows from it.
    g.screen = {std::floor((g.canvasWidth - w) / 2.0), std::floor((g.canvasHeight - h) / 2.0), double(w),
                double(h)};
    // Unlike the screen, the body may start at a fraction of a pixel, as the bezel is not rounded.
    g.body = {g.screen.x - g.bezel, g.screen.y - g.bezel, w + 2 * g.bezel, h + 2 * g.bezel};

    if (g.framed && g.portrait) {
        const double t = std::max(2.0, 5 * s);
        g.buttonRadius = t / 2;
        const CanvasRect& body = g.body;
        const struct {
            double fraction;
            double length;
        } left[] = {{0.13, 30}, {0.2, 55}, {0.285, 55}};
        // Fractions are measured down from the body's top, and y is the button's lower edge: with
        // a body 2000 high and s 1, the first button spans 260 to 290 below the top. The extra 2
        // pixels of width reach under the body, which is painted later, so no gap shows at its
        // edge.
        for (const auto& button : left)
            g.buttons.push_back({body.x - t, body.top() - button.fraction * body.height - button.length * s,
                                 t + 2, button.length * s});
        g.buttons.push_back({body.right() - 2, body.top() - 0.22 * body.height - 85 * s, t + 2, 85 * s});
    }

    if (g.framed && style.island && hasDynamicIsland(style.model)) {
        const CanvasRect& sc = g.screen;
        if (g.portrait) {
            const double iw = 0.33 * sc.width;
            const double ih = 0.29 * iw;
            const double gap = std::max(10 * s, 0.012 * sc.height);
            g.island = CanvasRect{sc.midX() - iw / 2, sc.top() - gap - ih, iw, ih};
        } else {
            // In landscape the island turns with the phone: its long side runs vertically and it
            // sits by the screen's left edge.
            const double il = 0.33 * sc.height;
            const double it = 0.29 * il;
            const double gap = std::max(10 * s, 0.012 * sc.width);
            g.island = CanvasRect{sc.x + gap, sc.midY() - il / 2, it, il};
        }
        // Half the thinner side rounds the ends fully, into a capsule.
        g.islandRadius = std::min(g.island->width, g.island->height) / 2;
    }

    g.shadowAlpha = g.framed ? 0.55 : 0.35;
    g.shadowBlur = g.framed ? std::max(12.0, 30 * s) : std::max(12.0, 40 * s);
    g.shadowOffset = g.framed ? 25 * s : 15 * s;
    g.highlightWidth = g.framed ? std::max(1.0, 1.5 * s) : 0;
    g.backdropRadius = 0.05 * std::min(g.canvasWidth, g.canvasHeight);
    return g;
}

std::vector<GradientBand> gradientBands(const CanvasRect& rect, const RGBColor& top, const RGBColor& bottom) {
    constexpr int BANDS = 96;
    const double bandHeight = rect.height / BANDS;
    std::vector<GradientBand> bands;
    bands.reserve(BANDS);
    for (int i = 0; i < BANDS; ++i) {
        // Dividing by 95 rather than 96 lets t reach exactly 1, so the last band has the pure top
        // colour.
        const double t = i / double(BANDS - 1);
        const RGBColor color{bottom.red + (top.red - bottom.red) * t,
                             bottom.green + (top.green - bottom.green) * t,
                             bottom.blue + (top.blue - bottom.blue) * t, 1};
        // For a rectangle 960 high at y 0, band 1 has the slot 10 to 20 and covers 9 to 21. The
        // overlap hides seams at fractional edges, and the outer bands pass the rectangle by a
        // pixel.
        bands.push_back({{rect.x, rect.y + i * bandHeight - 1, rect.width, bandHeight + 2}, color});
    }
    return bands;
}
