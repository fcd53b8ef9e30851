#pragma once
// The saved copy's pixels: the picture with the shapes drawn over it, made in stripes of
// rows, and encoded as PNG stripe by stripe as each stripe's rows become final. Main
// thread (fonts); the stripes' pixel work runs on the calling thread and the free
// threads of the image pool too.
#include "tools/markup/MarkupModel.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

class QThreadPool;

// The picture with the shapes drawn over it, in a fresh ARGB32 premultiplied image of
// the picture's pixel size. Blur boxes are pixelated from the picture itself, so a
// mark drawn before a blur box is hidden under it too, while the spotlights before it
// dim it as they dimmed the picture. Null when it cannot be made.
QImage flattenMarkup(const QImage& picture, const std::vector<MarkupShape>& shapes);

struct FlattenedMarkup {
    QImage image;
    // Its PNG file; empty when it could not be encoded.
    QByteArray png;
};
// flattenMarkup and the PNG of its result at once, on the calling thread and the free
// threads of `helpers`.
FlattenedMarkup flattenMarkupToPng(const QImage& picture, const std::vector<MarkupShape>& shapes,
                                   QThreadPool& helpers);

// Flattens, encodes and writes the copy to `path` atomically (see writeFileAtomically).
// The flattened pixels; a null image when they could not be made or written.
QImage saveFlattenedMarkup(const QImage& picture, const std::vector<MarkupShape>& shapes, const QString& path);
