#pragma once
// The road from a source image file to a mockup PNG file: decoding, the size checks,
// drawing in stripes (MockupRenderer), encoding the stripes on the free threads and
// writing the file in one step.
#include "style/StyleConfig.h"

#include <QImage>
#include <QString>

class QThreadPool;

// Reads the image at `from`, draws it 1:1 into the screen of a phone in `style` and
// writes the PNG to `at` atomically. Synchronous and reentrant: callable from any
// thread. Returns the canvas written (ARGB32 premultiplied), for a caller that shows
// the mockup without reading the file back; others ignore it. Throws CaptureError
// (unreadableImage, cannotCreateImage, cannotSaveImage); on failure nothing is written
// and an earlier file at `at` is left intact.
// The canvas is drawn and encoded in stripes of rows: the frame, and the whole of the
// stripes clear of the screen, while the source decodes; the screen of a stripe as soon
// as its source rows are decoded. All on the calling thread and whichever of `helpers`'
// threads are free (imageWorkers() when not given); a busy pool, such as a batch's own
// when passed, only makes the call more serial. Off the main thread, renders
// at once share a bound on the pixel memory they hold, and wait for room in it.
QImage createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style);
QImage createPhoneMockup(const QString& from, const QString& at, const StyleConfig& style,
                         QThreadPool& helpers);
