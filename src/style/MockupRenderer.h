#pragma once
// The mockup renderer: one source image file becomes one framed phone mockup PNG.
#include "style/StyleConfig.h"

#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// Reads the image at `from`, draws it 1:1 into the screen of a phone in `style` and
// writes the PNG to `at` atomically. Synchronous and reentrant: callable from any
// thread. Throws CaptureError (unreadableImage, cannotCreateImage, cannotSaveImage);
// on failure nothing is written and an earlier file at `at` is left intact.
void createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style);

// The mockup canvas (ARGB32 premultiplied) for a decoded source; a null image when the
// canvas is beyond the image limits or cannot be allocated. Reentrant.
QImage renderPhoneMockup(const QImage& source, const StyleConfig& style);

// Fills `rect` (canvas coordinates, origin bottom left, y up, on a canvas
// `canvasHeight` pixels high) with 96 bands from `bottom` to `top`, each colour's
// alpha ignored. Draws under the painter's current clip.
void drawVerticalGradient(QPainter& painter, double canvasHeight, const QRectF& rect, const RGBColor& top,
                          const RGBColor& bottom);
