/*
 * Averages the colours of square cells inside a box of an image and paints each cell flat.
 * pixelationBox turns the fractional box into whole pixels, cellIndices maps their columns and
 * rows to cells, pixelatedBox averages each cell into a tile, and pixelateBox writes that tile
 * into a target. No state is kept between calls; a null tile tells pixelateBox that there is
 * nothing to write.
 */
#include "style/Pixelation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

QRect pixelationBox(const QRectF& box, const QSize& imageSize) {
    // Negated comparisons, so that a width or height that is NaN gives the empty rectangle too.
    if (!(box.width() > 0) || !(box.height() > 0)) return {};
    // Floor and ceiling widen the box to whole pixels: 2.3 to 5.1 across becomes 2 to 6, which is
    // columns 2 to 5.
    const double left = std::max(0.0, std::floor(box.left()));
    const double top = std::max(0.0, std::floor(box.top()));
    const double right = std::min(double(imageSize.width()), std::ceil(box.right()));
    const double bottom = std::min(double(imageSize.height()), std::ceil(box.bottom()));
    if (!(right > left) || !(bottom > top)) return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

namespace {

// For each pixel index from `first` to first + count - 1, the index of its cell along
// one axis, counted from the cell holding the first pixel. Pixels are placed by their
// centres; the cell around `centre` spans centre ± cellSize / 2.
std::vector<int> cellIndices(int first, int count, double centre, double cellSize) {
    std::vector<int> cells(static_cast<size_t>(count));
    // With centre 10 and cellSize 4, pixels 8 to 11 give 0.125 to 0.875 and fall in cell 0, while
    // pixel 7 gives -0.125 and falls in cell -1. Truncation instead of floor would put pixel 7 in
    // cell 0.
    const auto cellOf = [&](int pixel) { return int(std::floor((pixel + 0.5 - centre) / cellSize + 0.5)); };
    const int firstCell = cellOf(first);
    for (int i = 0; i < count; ++i)
        cells[size_t(i)] = cellOf(first + i) - firstCell;
    return cells;
}

} // namespace

QImage pixelatedBox(const QImage& source, const QRectF& box, double cellSize) {
    const QRect pixels = pixelationBox(box, source.size());
    if (pixels.isEmpty() || !(cellSize > 0)) return {};
    QImage tile = source.copy(pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (tile.isNull()) return {};

    const QPointF centre = box.center();
    const std::vector<int> columnCell = cellIndices(pixels.left(), pixels.width(), centre.x(), cellSize);
    const std::vector<int> rowCell = cellIndices(pixels.top(), pixels.height(), centre.y(), cellSize);
    // Indices start at 0 and never fall along an axis, so the last one is the largest. The box is
    // not empty here, so back() has an element.
    const int columns = columnCell.back() + 1;
    const int rows = rowCell.back() + 1;

    // Premultiplied sums per cell: the average of premultiplied pixels is the colour a
    // cell shows, transparent parts weighing nothing.
    struct Sum {
        uint64_t a = 0, r = 0, g = 0, b = 0, count = 0;
    };
    std::vector<Sum> sums(size_t(columns) * size_t(rows));
    for (int y = 0; y < tile.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
        Sum* rowSums = &sums[size_t(rowCell[size_t(y)]) * size_t(columns)];
        for (int x = 0; x < tile.width(); ++x) {
            Sum& sum = rowSums[columnCell[size_t(x)]];
            const QRgb pixel = line[x];
            sum.a += qAlpha(pixel);
            sum.r += qRed(pixel);
            sum.g += qGreen(pixel);
            sum.b += qBlue(pixel);
            ++sum.count;
        }
    }
    std::vector<QRgb> averages(sums.size());
    for (size_t i = 0; i < sums.size(); ++i) {
        const Sum& s = sums[i];
        // With cells narrower than a pixel some indices are skipped, and their count of 0 must not
        // be divided by.
        if (s.count == 0) continue;
        // Adding half the count rounds to nearest: a total of 10 over 4 pixels gives 12 / 4 = 3.
        const auto mean = [&](uint64_t total) { return int((total + s.count / 2) / s.count); };
        averages[i] = qRgba(mean(s.r), mean(s.g), mean(s.b), mean(s.a));
    }
    for (int y = 0; y < tile.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        const QRgb* rowAverages = &averages[size_t(rowCell[size_t(y)]) * size_t(columns)];
        for (int x = 0; x < tile.width(); ++x)
            line[x] = rowAverages[columnCell[size_t(x)]];
    }
    return tile;
}

void pixelateBox(QImage& target, const QImage& source, const QRectF& box, double cellSize) {
    if (target.size() != source.size()) return;
    const QImage tile = pixelatedBox(source, box, cellSize);
    if (tile.isNull()) return;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(pixelationBox(box, source.size()).topLeft(), tile);
}
