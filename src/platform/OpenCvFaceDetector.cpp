/*
 * Finds frontal faces by running a Haar cascade over a grey copy of the image and returns them as
 * rectangles cut to the image's bounds. detectFaces takes its classifier from a cache private to
 * the thread, so threads share none. Nullopt means detection could not run; an empty list means no
 * face was found.
 */
#include "platform/OpenCvFaceDetector.h"

#include <QFileInfo>
#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <map>
#include <memory>

namespace {

// Detection's own sizes: each step of the image pyramid shrinks by a tenth; a face
// needs this many overlapping hits; none smaller than this many pixels is looked for.
constexpr double SCALE_STEP = 1.1;
constexpr int MIN_NEIGHBOURS = 3;
constexpr int MIN_FACE_SIDE = 24;

// Neither member set means not tried yet. Once `failed` is set, that thread does not try the file
// again, even if it appears later.
struct Classifier {
    std::unique_ptr<cv::CascadeClassifier> cascade;
    bool failed = false;
};

// A classifier keeps scratch buffers while it detects: one per thread and file.
cv::CascadeClassifier* threadClassifier(const QString& path) {
    thread_local std::map<QString, Classifier> classifiers;
    Classifier& classifier = classifiers[path];
    if (!classifier.cascade && !classifier.failed) {
        auto cascade = std::make_unique<cv::CascadeClassifier>();
        try {
            if (QFileInfo(path).isFile() && cascade->load(path.toStdString()) && !cascade->empty())
                classifier.cascade = std::move(cascade);
            else
                classifier.failed = true;
        } catch (const cv::Exception&) {
            classifier.failed = true;
        }
    }
    return classifier.cascade.get();
}

QImage greyOnWhite(const QImage& image) {
    // Drawing onto an opaque page blends the alpha away: a fully transparent pixel ends as 255,
    // whatever colour it stores.
    QImage page(image.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, image);
    painter.end();
    return page.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

OpenCvFaceDetector::OpenCvFaceDetector(QString cascadePath)
    : cascadePath_(cascadePath.isEmpty() ? defaultCascadePath() : std::move(cascadePath)) {}

QString OpenCvFaceDetector::defaultCascadePath() {
    return QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
}

std::optional<std::vector<QRect>> OpenCvFaceDetector::detectFaces(const QImage& image) const {
    cv::CascadeClassifier* cascade = threadClassifier(cascadePath_);
    if (!cascade) return std::nullopt;
    std::vector<QRect> faces;
    // Comes after the classifier check, so a missing cascade gives nullopt even for a tiny image.
    // An image 23 pixels wide gives an empty list.
    if (image.isNull() || image.width() < MIN_FACE_SIDE || image.height() < MIN_FACE_SIDE) return faces;

    QImage grey = greyOnWhite(image);
    try {
        // The Mat borrows the pixels of `grey`, which must outlive it. The stride is passed
        // because QImage pads its rows: 101 grey pixels take 104 bytes.
        const cv::Mat pixels(grey.height(), grey.width(), CV_8UC1, grey.bits(), size_t(grey.bytesPerLine()));
        std::vector<cv::Rect> found;
        cascade->detectMultiScale(pixels, found, SCALE_STEP, MIN_NEIGHBOURS, 0,
                                  cv::Size(MIN_FACE_SIDE, MIN_FACE_SIDE));
        for (const cv::Rect& face : found)
            faces.push_back(QRect(face.x, face.y, face.width, face.height).intersected(image.rect()));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    return faces;
}
