#include "platform/OpenCvFaceDetector.h"

#include "TestFonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A drawn face: hair, shaded skin, a dark band across the eyes with a lighter nose
// bridge, brows, eyes, a nose shadow and a mouth: the light and dark areas a frontal
// face detector looks for.
QImage drawnFace(int side) {
    QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 210, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const QPointF c(s, s);
    // hair
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 25));
    p.drawEllipse(QRectF(c.x() - 0.42 * s, c.y() - 0.62 * s, 0.84 * s, 0.9 * s));
    // face
    QRadialGradient skin(c + QPointF(0, 0.05 * s), 0.5 * s);
    skin.setColorAt(0, QColor(235, 195, 165));
    skin.setColorAt(1, QColor(170, 120, 95));
    p.setBrush(skin);
    p.drawEllipse(QRectF(c.x() - 0.36 * s, c.y() - 0.46 * s, 0.72 * s, 0.95 * s));
    // eye sockets shadow
    {
        QLinearGradient band(0, c.y() - 0.25 * s, 0, c.y() - 0.0 * s);
        band.setColorAt(0, QColor(120, 80, 60, 0));
        band.setColorAt(0.5, QColor(90, 60, 45, 120));
        band.setColorAt(1, QColor(120, 80, 60, 0));
        p.setBrush(band);
        p.drawRect(QRectF(c.x() - 0.33 * s, c.y() - 0.25 * s, 0.66 * s, 0.25 * s));
        p.setBrush(QColor(225, 185, 155));
        p.drawRoundedRect(QRectF(c.x() - 0.04 * s, c.y() - 0.14 * s, 0.08 * s, 0.3 * s), 4, 4);
    }
    // brows
    p.setBrush(QColor(50, 35, 25));
    p.drawRoundedRect(QRectF(c.x() - 0.29 * s, c.y() - 0.22 * s, 0.22 * s, 0.04 * s), 3, 3);
    p.drawRoundedRect(QRectF(c.x() + 0.07 * s, c.y() - 0.22 * s, 0.22 * s, 0.04 * s), 3, 3);
    // eyes
    p.setBrush(QColor(170, 160, 155));
    p.drawEllipse(QRectF(c.x() - 0.23 * s, c.y() - 0.14 * s, 0.12 * s, 0.06 * s));
    p.drawEllipse(QRectF(c.x() + 0.11 * s, c.y() - 0.14 * s, 0.12 * s, 0.06 * s));
    p.setBrush(QColor(40, 30, 20));
    p.drawEllipse(QRectF(c.x() - 0.20 * s, c.y() - 0.14 * s, 0.065 * s, 0.07 * s));
    p.drawEllipse(QRectF(c.x() + 0.14 * s, c.y() - 0.14 * s, 0.065 * s, 0.07 * s));
    // nose shadow
    p.setBrush(QColor(160, 110, 90, 180));
    p.drawEllipse(QRectF(c.x() - 0.07 * s, c.y() + 0.08 * s, 0.14 * s, 0.06 * s));
    // mouth
    p.setBrush(QColor(120, 50, 50));
    p.drawEllipse(QRectF(c.x() - 0.14 * s, c.y() + 0.22 * s, 0.28 * s, 0.06 * s));
    p.end();
    return image;
}

// Softened as a photograph is: small and smooth, then back to its size.
QImage softened(const QImage& image, int factor) {
    return image.scaled(image.size() / factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A face of about `side` pixels centred in a picture twice that size.
QImage face(int side) {
    return softened(drawnFace(side), std::max(1, 5 * side / 100));
}

TEST(OpenCvFaceDetector, FindsAFaceAtEverySize) {
    const OpenCvFaceDetector detector;
    for (int side : {80, 100, 130, 160, 200, 240}) {
        const auto faces = detector.detectFaces(face(side));
        ASSERT_TRUE(faces.has_value()) << "the cascade file is installed";
        ASSERT_EQ(faces->size(), size_t(1)) << side;
        const QRect found = faces->front();
        const QPoint centre(side, side);
        EXPECT_LE((found.center() - centre).manhattanLength(), side / 5) << side;
        EXPECT_GT(found.width(), side / 2) << side;
        EXPECT_LT(found.width(), side * 3 / 2) << side;
    }
}

TEST(OpenCvFaceDetector, PicturesWithoutFacesAndADetectorThatCannotRun) {
    const OpenCvFaceDetector detector;
    // A settings screen: text, rows and an avatar circle without a face.
    QImage screen(400, 700, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(242, 242, 247));
    QPainter painter(&screen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(testfonts::fromFile(testfonts::DEJAVU_SANS, 18));
    for (int row = 0; row < 12; ++row) {
        painter.fillRect(QRect(16, 120 + row * 44, 368, 40), Qt::white);
        painter.drawText(60, 146 + row * 44, QStringLiteral("Setting number %1").arg(row));
    }
    painter.setBrush(QColor(120, 140, 200));
    painter.drawEllipse(QRect(150, 20, 90, 90));
    painter.end();
    QImage transparent(300, 300, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);

    for (const QImage& image : {screen, transparent, QImage(), QImage(1, 1, QImage::Format_RGB32)}) {
        const auto faces = detector.detectFaces(image);
        ASSERT_TRUE(faces.has_value());
        EXPECT_TRUE(faces->empty());
    }
    EXPECT_FALSE(OpenCvFaceDetector(QStringLiteral("/nonexistent/cascade.xml")).detectFaces(face(100)));
}

TEST(OpenCvFaceDetector, AFaceOnATransparentMockupIsFoundOverWhite) {
    // The face keeps its own opaque backdrop; the picture around it is see-through.
    QImage mockup(600, 600, QImage::Format_ARGB32_Premultiplied);
    mockup.fill(Qt::transparent);
    QPainter painter(&mockup);
    painter.drawImage(140, 140, face(160));
    painter.end();
    const auto faces = OpenCvFaceDetector().detectFaces(mockup);
    ASSERT_TRUE(faces.has_value());
    ASSERT_EQ(faces->size(), size_t(1));
    EXPECT_LE((faces->front().center() - QPoint(300, 300)).manhattanLength(), 40);
}

} // namespace
