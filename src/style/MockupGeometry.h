#pragma once
// Every number of a phone mockup, computed from the source's pixel size and the style.
// Pure: no image, no painter. All rectangles are in canvas pixels with the origin at
// the canvas's bottom-left corner and y growing upwards; the renderer converts them
// to Qt's top-left coordinates in one place.
#include "style/StyleConfig.h"

#include <optional>
#include <vector>

// A rectangle in bottom-left canvas coordinates: (x, y) is its bottom-left corner.
struct CanvasRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double top() const { return y + height; } // the maximum y
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
};

struct MockupGeometry {
    // False when the source is empty or the canvas would pass the image limits
    // (withinImageLimits): the canvas is then 0 x 0 and nothing else is set.
    bool withinLimits = true;
    bool framed = true;   // finish is not none: bezel, buttons, island and highlight exist
    bool portrait = true; // a square source counts as portrait
    double s = 1;         // the scale: shorter source side / 1302
    double screenRadius = 0;
    double bezel = 0;
    double bodyRadius = 0;
    double padding = 0;

    int canvasWidth = 0; // whole pixels, rounded up
    int canvasHeight = 0;
    CanvasRect body;
    CanvasRect screen; // exactly the source's size, on whole pixels

    std::vector<CanvasRect> buttons; // framed portrait phones only: three left, one right
    double buttonRadius = 0;
    std::optional<CanvasRect> island; // when the style asks for it on a framed phone
    double islandRadius = 0;

    double shadowAlpha = 0;    // black at this alpha, under the body only
    double shadowBlur = 0;     // blur radius in pixels
    double shadowOffset = 0;   // downwards, in pixels
    double highlightWidth = 0; // the body's outline stroke; 0 when not framed

    double backdropRadius = 0; // corner radius of a rounded backdrop
};

// The geometry for a source of w x h pixels; refused (withinLimits false) unless both
// are at least 1 and the canvas stays within the image limits.
MockupGeometry mockupGeometry(int w, int h, const StyleConfig& style);

// One band of a vertical backdrop gradient.
struct GradientBand {
    CanvasRect rect;
    RGBColor color; // alpha 1
};

// The 96 bands that fill `rect` from `bottom` (band 0) to `top` (band 95). Each band
// reaches one pixel below and above its slot; later bands paint over the overlap.
std::vector<GradientBand> gradientBands(const CanvasRect& rect, const RGBColor& top, const RGBColor& bottom);
