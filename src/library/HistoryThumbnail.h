#pragma once
// Thumbnails of the capture history window. Reentrant: made on worker threads.
#include <QImage>
#include <QString>

inline constexpr int HISTORY_THUMBNAIL_SIDE = 144;

// The image at `path` with its orientation applied, its larger side at most 144
// pixels (a JPEG is decoded at reduced size); null when the file is no image that can
// be read (a movie, a missing or damaged file).
QImage historyThumbnail(const QString& path);
