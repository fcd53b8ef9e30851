#pragma once
// The picture of the last capture, as the tools that work on it (grab text, auto-redaction,
// face blur) read it. Main thread.
#include <QImage>
#include <QString>

#include <optional>

class LastCapture;

struct LastCaptureImage {
    QString path;
    QImage image;
};

// The last capture's file and pixels; none when there is no last capture, or its file
// is gone or cannot be read as an image (also one beyond the image size limits).
std::optional<LastCaptureImage> readLastCapture(const LastCapture& lastCapture);
