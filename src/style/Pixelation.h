#pragma once
// Pixelation of boxes of an image: the markup editor's blur boxes and the pixelated
// copies of sensitive text and faces. Any thread.
//
// Boxes are in image pixels with the origin at the image's top-left corner (Qt's),
// not rounded. Cells are squares of `cellSize` pixels on a grid with a cell centred on
// the box's centre, so the grid is the same whichever way up the box was given. A box
// covers the whole pixels it touches (rounded outward) inside the image; each of those
// pixels becomes the average of the source pixels of its cell that lie in the box.
#include <QImage>
#include <QRect>
#include <QRectF>

// The whole pixels a box covers: rounded outward, clamped to the image. Empty when the
// box lies outside the image or has no area.
QRect pixelationBox(const QRectF& box, const QSize& imageSize);

// The pixelated pixels of `box` from `source`, covering pixelationBox(box) exactly, in
// ARGB32 premultiplied; a null image when that box is empty.
QImage pixelatedBox(const QImage& source, const QRectF& box, double cellSize);

// Replaces (never blends over) the pixels of `box` in `target` with those pixelated
// from `source`, an image of the same size: a transparent or partly covered cell shows
// no pixel of what was there. Nothing happens when the sizes differ.
void pixelateBox(QImage& target, const QImage& source, const QRectF& box, double cellSize);
