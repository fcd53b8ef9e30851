#pragma once
// The App Store set: three store slides of fixed pixel sizes, each the framed phone
// centred over the backdrop with a darker empty band along the bottom. Pure and
// reentrant; all geometry in canvas pixels, origin bottom left, y up.
#include "style/CompositeHelpers.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

struct AppStoreSlide {
    QString name; // the file name without ".png"
    int width = 0;
    int height = 0;
};

// In the order they are made and recorded.
const std::array<AppStoreSlide, 3>& appStoreSlides();

struct SlideLayout {
    int band = 0;  // height of the bottom band
    int stage = 0; // height above the band
    double scale = 0;
    QRectF phone; // where the phone image is drawn
};

// Fits a phone image of phoneWidth x phoneHeight pixels into 92 % of the slide's width
// and of its stage, enlarging a small one, centred in the stage.
SlideLayout slideLayout(const AppStoreSlide& slide, int phoneWidth, int phoneHeight);

// The bottom colour blended 35 % towards black.
RGBColor bandColor(const RGBColor& bottom);

// Draws the rows [firstRow, firstRow + rowCount) (Qt's row numbers, top row 0) of the
// slide onto `canvas`, a blank export canvas of the slide's size; the rows are then as
// drawAppStoreSlide makes them. Rows that do not overlap may be drawn at once on
// different threads. False when no painter could be begun.
bool drawAppStoreSlideRows(const QImage& canvas, const AppStoreSlide& slide, const QImage& phone,
                           const BackdropColors& colors, int firstRow, int rowCount);

// One slide: gradient, band, phone. None when the canvas cannot be made.
std::optional<QImage> drawAppStoreSlide(const AppStoreSlide& slide, const QImage& phone,
                                        const BackdropColors& colors);
