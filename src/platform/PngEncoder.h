#pragma once
// PNG encoding of canvases: 8-bit RGBA, alpha not premultiplied. Any thread.
#include <QByteArray>
#include <QImage>

// The PNG bytes of `image`; empty when it cannot be encoded (a null image, no memory).
// The rows are filtered and compressed in parallel stripes that join into one
// standard zlib stream, so the file is an ordinary PNG.
QByteArray encodePng(const QImage& image);
