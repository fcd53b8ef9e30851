#pragma once
// The pictures the preview tests compare: a raw source (and its file), the mockup the live
// style makes of a source file, and what a file on disk holds, all in one pixel format.
#include "platform/ImageFile.h"
#include "style/MockupRenderer.h"
#include "style/StyleConfig.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

// A raw source with a sharp, recognisable pattern.
inline QImage pattern() {
    QImage image(120, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 10, 50, 80, Qt::red);
    painter.fillRect(60, 150, 40, 60, Qt::blue);
    return image;
}

// Writes pattern() into `folder` as a capture's raw source; its path. Its name is not that
// of a kept raw-source copy, which a sweep would take away.
inline QString writeRawSource(const QString& folder) {
    const QString path = folder + QStringLiteral("/raw-source-TEST.png");
    EXPECT_EQ(writePngFile(pattern(), path), PngWriteResult::written);
    return path;
}

inline QImage rendered(const QString& from, const StyleConfig& style) {
    return renderPhoneMockup(*readImageFile(from), style).convertToFormat(QImage::Format_ARGB32);
}

inline QImage fileImage(const QString& path) {
    const auto image = readImageFile(path);
    return image ? image->convertToFormat(QImage::Format_ARGB32) : QImage();
}
