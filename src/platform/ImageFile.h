#pragma once
// Image files on disk: reading PNG, JPEG and HEIC/HEIF sources and writing PNGs
// atomically. Every function here is reentrant and may run on any thread.
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// The largest image decoded or created: a bound on memory that no screenshot reaches.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr qint64 MAX_IMAGE_PIXELS = 256'000'000;

bool withinImageLimits(qint64 width, qint64 height);

// The file at `path` opened for reading when it is a regular file that is not empty;
// none otherwise. Never blocks: a FIFO or device is refused without waiting for a writer.
// Every reader of a file the user or the history names opens it through this.
std::unique_ptr<QFile> openRegularFile(const QString& path);

// One opened image file: its header is read at open, its pixels only on read(), so
// a caller can refuse an image by its size before paying for decoding it.
class ImageFileReader {
  public:
    // The file at `path` when it is a regular file holding a PNG or JPEG (told from the
    // content, not the name) or a HEIC/HEIF image whose size is within the limits and
    // plausible for the file's length (a few hundred bytes cannot hold 13000 x 13000
    // pixels). None otherwise. Never blocks: a FIFO or device is refused before it is read.
    static std::unique_ptr<ImageFileReader> open(const QString& path);

    virtual ~ImageFileReader() = default;
    // The pixel size of the decoded image, orientation applied.
    virtual QSize size() const = 0;
    // The decoded first image, the orientation tag of a JPEG or HEIC applied, its device
    // pixel ratio 1: Format_RGB32 when the file has no transparency, else
    // Format_ARGB32_Premultiplied, the formats the renderer draws from. None when the
    // data is damaged or truncated.
    virtual std::optional<QImage> read() = 0;

    // Told, on the reading thread, each time more rows from the top of the image being
    // decoded are final, with their count; rows below may still be written.
    using RowsDecoded = std::function<void(const QImage& image, int rows)>;
    // As read(), telling `rowsDecoded` as the rows come where the decoder gives them in
    // order (a PNG that is not interlaced), else once, with all rows, at the end.
    virtual std::optional<QImage> read(const RowsDecoded& rowsDecoded) {
        std::optional<QImage> image = read();
        if (image) rowsDecoded(*image, image->height());
        return image;
    }

    // As read(), reduced to `size` (each side bounded by the image's own): each pixel the
    // mean of the box of pixels it covers. A PNG that is not interlaced is reduced row by
    // row as it decodes and never held whole; others are decoded whole first.
    virtual std::optional<QImage> readReduced(QSize size);
};

// Opens and decodes in one step.
std::optional<QImage> readImageFile(const QString& path);

// Writes `data` to a fresh file beside `path` and renames it over `path`: readers see the
// old file or the whole new one, and a failure leaves the old one. False on failure,
// errno telling why.
bool writeFileAtomically(const QString& path, const QByteArray& data);

enum class PngWriteResult { written, encodingFailed, writeFailed };

// Encodes `image` as PNG and puts it at `path` atomically: written beside it, then
// renamed over it, so a reader never sees a partial file and a failure leaves an
// earlier file at `path` intact. Nothing is written when encoding fails.
// The PNG is encoded on the calling thread and the free threads of `helpers`
// (imageWorkers() when not given), as encodePng does.
PngWriteResult writePngFile(const QImage& image, const QString& path);
PngWriteResult writePngFile(const QImage& image, const QString& path, QThreadPool& helpers);
