#pragma once
// The movie canvas of a framed recording and where the phone sits on it. Pure: pixels
// of the movie frame, origin at its top left, y down.
#include "style/StyleConfig.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// No movie side may pass this many pixels; the encoder and the frame memory stop here.
constexpr int MAX_VIDEO_CANVAS_SIDE = 16384;

struct VideoCanvas {
    double bezel = 0;  // pixels of phone body around the screen
    double margin = 0; // pixels of backdrop around the body
    int width = 0;     // whole and even
    int height = 0;    // whole and even
};

// The canvas for an area of `regionPoints` on a screen of `pixelScale` pixels per
// point; none when a size or the scale is not finite or negative, or a canvas side
// would pass MAX_VIDEO_CANVAS_SIDE.
std::optional<VideoCanvas> videoCanvas(const QSizeF& regionPoints, double pixelScale);

struct VideoFrameLayout {
    bool framed = false;       // a phone body is drawn
    QRectF screen;             // where the recorded content goes
    double screenRadius = 0;   // the screen's corner radius
    QRectF body;               // the phone body (the canvas inset by the margin)
    double bodyRadius = 0;     // the body's corner radius
    std::optional<QRectF> island;
    double islandRadius = 0;
};

// Reads only the style's finish, model and island.
VideoFrameLayout videoFrameLayout(const VideoCanvas& canvas, const StyleConfig& style);
