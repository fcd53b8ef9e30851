#pragma once
// PNG encoding of canvases: 8-bit RGB when every pixel is opaque, else 8-bit RGBA with
// alpha not premultiplied. Any thread.
#include <QByteArray>
#include <QImage>

class QThreadPool;

// The PNG bytes of `image`; empty when it cannot be encoded (a null image, no memory).
// The rows are filtered and compressed in stripes that join into one standard zlib
// stream, so the file is an ordinary PNG. The stripes are shared between the calling
// thread and whichever of `helpers`' threads are free (imageWorkers() when not given);
// on a busy pool, a batch's own for one, the calling thread encodes them itself.
QByteArray encodePng(const QImage& image);
QByteArray encodePng(const QImage& image, QThreadPool& helpers);
