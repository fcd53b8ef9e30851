#pragma once
// The tilted frame: the framed phone turned away in perspective (its right edge
// receding) over a soft oval shadow on the backdrop gradient. Pure and reentrant;
// geometry in canvas pixels, origin bottom left, y up.
#include "style/CompositeHelpers.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

// Where the phone image's corners go in the warped image (W x H pixels in), in the
// order top left, top right, bottom right, bottom left.
std::array<QPointF, 4> tiltCorners(double width, double height);

struct ShadowEllipse {
    QRectF rect;
    double alpha = 0;
};

struct TiltLayout {
    int warpedWidth = 0;  // the warped image's extent: 0.94 W rounded up
    int warpedHeight = 0; // H
    int canvasWidth = 0;
    int canvasHeight = 0;
    QRectF shadowBase;
    std::vector<ShadowEllipse> shadow; // drawn in order; a fully transparent one is left out
    QPointF phoneOrigin;               // lower-left corner of the warped image
    std::array<QPointF, 4> corners;    // the warped corners on the canvas
};

TiltLayout tiltLayout(int phoneWidth, int phoneHeight);

// The whole picture; none when the canvas cannot be made (beyond the image limits).
std::optional<QImage> drawTiltedFrame(const QImage& phone, const BackdropColors& colors);
