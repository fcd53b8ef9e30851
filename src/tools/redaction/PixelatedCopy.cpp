/*
 * Paints pixelated boxes over a copy of an image, names the file for such a copy, and turns a
 * detected face into a box that pixelatedImage() takes. faceBox() flips the detector's box to a
 * bottom-left origin, has faceBoxFromNormalised() widen it, and flips it back. Nothing here writes
 * a file or keeps state between calls.
 */
#include "tools/redaction/PixelatedCopy.h"

#include "style/Pixelation.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double FACE_MARGIN = 0.2;
constexpr double MIN_CELL = 8;
constexpr double CELLS_ACROSS = 30;
constexpr double FACE_CELLS_ACROSS = 8;

} // namespace

QImage pixelatedImage(const QImage& image, const std::vector<PixelationBox>& boxes, int* hidden) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int count = 0;
    if (!result.isNull()) {
        QPainter painter(&result);
        // Source mode replaces the alpha as well, so the original cannot show through a cell that
        // is partly transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const PixelationBox& box : boxes) {
            const QRect pixels = pixelationBox(QRectF(box.rect), result.size());
            if (pixels.isEmpty()) continue;
            // Cells come from the capture itself, not from boxes pixelated before.
            const QImage cells = pixelatedBox(image, QRectF(box.rect), box.cellSize);
            if (cells.size() == pixels.size())
                painter.drawImage(pixels.topLeft(), cells);
            else
                painter.fillRect(pixels, Qt::black);
            // Counts boxes, not areas: two that overlap count twice, and one filled black counts
            // too.
            ++count;
        }
    }
    if (hidden) *hidden = count;
    return result;
}

QString pixelatedCopyPath(const QString& capturePath, const QString& suffix) {
    // Only the last extension goes: "shot.v2.jpg" with "-redacted" becomes "shot.v2-redacted.png".
    const QFileInfo capture(capturePath);
    return capture.dir().filePath(capture.completeBaseName() + suffix + QStringLiteral(".png"));
}

QRectF faceBoxFromNormalised(const QRectF& face, const QSize& imageSize) {
    const double W = imageSize.width(), H = imageSize.height();
    const double x = std::max(0.0, (face.x() - FACE_MARGIN * face.width()) * W);
    const double y = std::max(0.0, (face.y() - FACE_MARGIN * face.height()) * H);
    // A face at 0.4, 0.2 wide, in an image 1000 wide starts at 360 and spans 280. Raising the
    // start to 0 does not shorten the span; only the far edge does.
    const double width = std::min(W - x, face.width() * W * (1 + 2 * FACE_MARGIN));
    const double height = std::min(H - y, face.height() * H * (1 + 2 * FACE_MARGIN));
    return QRectF(x, y, width, height);
}

PixelationBox faceBox(const QRect& face, const QSize& imageSize) {
    PixelationBox box;
    // An empty size would divide by zero below; the default box has an empty rect.
    if (imageSize.isEmpty()) return box;
    const double W = imageSize.width(), H = imageSize.height();
    // The detector's top-left box as a normalised one with the origin bottom left.
    const QRectF normalised(face.x() / W, (H - face.y() - face.height()) / H, face.width() / W,
                            face.height() / H);
    const QRectF widened = faceBoxFromNormalised(normalised, imageSize);
    // In an image 1000 high, a face at 100, 200 high, has its bottom-left origin at 0.7; widened
    // it starts at 660 and is 280 high, so its top returns as 60.
    const double top = H - widened.y() - widened.height();
    box.rect = pixelationBox(QRectF(widened.x(), top, widened.width(), widened.height()), imageSize);
    // A face 200 wide gets cells of 25; below 64 wide the minimum of 8 holds.
    box.cellSize = std::max({MIN_CELL, widened.width() / CELLS_ACROSS, face.width() / FACE_CELLS_ACROSS});
    return box;
}

namespace redactionText {

QString redacted(int count) {
    return QStringLiteral("Redacted %1 item%2 ✓").arg(count).arg(count == 1 ? "" : "s");
}

QString blurred(int count) {
    return QStringLiteral("Blurred %1 face%2 ✓").arg(count).arg(count == 1 ? "" : "s");
}

} // namespace redactionText
