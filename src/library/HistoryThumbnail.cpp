#include "library/HistoryThumbnail.h"

#include "platform/ImageFile.h"

#include <QImageReader>

namespace {

QSize thumbnailSize(const QSize& full) {
    if (full.width() <= HISTORY_THUMBNAIL_SIDE && full.height() <= HISTORY_THUMBNAIL_SIDE) return full;
    return full.scaled(HISTORY_THUMBNAIL_SIDE, HISTORY_THUMBNAIL_SIDE, Qt::KeepAspectRatio)
        .expandedTo({1, 1});
}

} // namespace

QImage historyThumbnail(const QString& path) {
    // The reader tells images from other files by their content and never blocks on a
    // FIFO or device; its header gives the size before anything is decoded.
    const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(path);
    if (!reader) return {};

    const std::unique_ptr<QFile> file = openRegularFile(path);
    QImageReader jpeg(file.get());
    if (file && jpeg.format() == "jpeg") {
        // Decoded at the reduced size by the JPEG decoder itself; the size asked for is the
        // stored one, before the orientation turns it.
        jpeg.setAutoTransform(true);
        jpeg.setScaledSize(thumbnailSize(jpeg.size()));
        QImage image = jpeg.read();
        if (!image.isNull()) return image;
    }

    // A PNG has no reduced decoding: its rows are averaged in boxes as they decode, so
    // the full-size image is never made.
    const std::optional<QImage> image = reader->readReduced(thumbnailSize(reader->size()));
    return image ? *image : QImage();
}
