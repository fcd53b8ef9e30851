#include "style/BodyShadow.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// Three box passes of radius k over a width x height grid, first along the rows, then
// down the columns. Samples outside the grid count as zero.
void boxBlur(std::vector<float>& grid, int width, int height, int k) {
    const float scale = 1.0f / float(2 * k + 1);
    std::vector<float> other(grid.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            const float* in = grid.data() + size_t(y) * size_t(width);
            float* out = other.data() + size_t(y) * size_t(width);
            float sum = 0;
            for (int x = 0; x < std::min(k, width); ++x)
                sum += in[x];
            for (int x = 0; x < width; ++x) {
                if (x + k < width) sum += in[x + k];
                if (x - k - 1 >= 0) sum -= in[x - k - 1];
                out[x] = sum * scale;
            }
        }
        grid.swap(other);
    }
    // Down the columns a whole row at a time, keeping one running sum per column.
    std::vector<float> sums(static_cast<size_t>(width));
    for (int pass = 0; pass < 3; ++pass) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const auto row = [&](int y) { return grid.data() + size_t(y) * size_t(width); };
        for (int y = 0; y < std::min(k, height); ++y)
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] += row(y)[x];
        for (int y = 0; y < height; ++y) {
            if (y + k < height) {
                const float* entering = row(y + k);
                for (int x = 0; x < width; ++x)
                    sums[size_t(x)] += entering[x];
            }
            if (y - k - 1 >= 0) {
                const float* leaving = row(y - k - 1);
                for (int x = 0; x < width; ++x)
                    sums[size_t(x)] -= leaving[x];
            }
            float* out = other.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x)
                out[x] = sums[size_t(x)] * scale;
        }
        grid.swap(other);
    }
}

// c * f / 255 for bytes, rounded.
inline uint multiplyBytes(uint c, uint f) {
    const uint t = c * f + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

RoundedRectShadow::RoundedRectShadow(const QRectF& shape, double radius, double blurRadius) {
    const double sigma = blurRadius / 2;
    const int k = std::max(1, int(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int reach = 3 * k; // three passes of radius k
    radius = std::clamp(radius, 0.0, std::min(shape.width(), shape.height()) / 2);

    origin_ = QPoint(int(std::floor(shape.left())) - reach - 1, int(std::floor(shape.top())) - reach - 1);
    width_ = int(std::ceil(shape.right())) + reach + 1 - origin_.x();
    height_ = int(std::ceil(shape.bottom())) + reach + 1 - origin_.y();
    // Keep the corners, their blur and a few straight samples between them.
    const int keep = int(std::ceil(2 * radius + 2 * reach + 4));
    shrinkX_ = std::max(0, int(std::floor(shape.width())) - keep);
    shrinkY_ = std::max(0, int(std::floor(shape.height())) - keep);

    const QRectF local(shape.left() - origin_.x(), shape.top() - origin_.y(), shape.width() - shrinkX_,
                       shape.height() - shrinkY_);
    splitX_ = int(std::ceil(local.left() + radius)) + reach;
    splitY_ = int(std::ceil(local.top() + radius)) + reach;
    patchWidth_ = width_ - shrinkX_;
    const int patchHeight = height_ - shrinkY_;

    // The shape's coverage of each pixel, from the distance of the pixel's centre to
    // the outline; the blur that follows washes out any finer antialiasing.
    blurred_.resize(size_t(patchWidth_) * size_t(patchHeight));
    const double centreX = local.center().x(), centreY = local.center().y();
    const double innerHalfWidth = local.width() / 2 - radius, innerHalfHeight = local.height() / 2 - radius;
    for (int y = 0; y < patchHeight; ++y) {
        const double qy = std::abs(y + 0.5 - centreY) - innerHalfHeight;
        float* row = blurred_.data() + size_t(y) * size_t(patchWidth_);
        for (int x = 0; x < patchWidth_; ++x) {
            const double qx = std::abs(x + 0.5 - centreX) - innerHalfWidth;
            const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
            const double outside = std::sqrt(ox * ox + oy * oy);
            const double distance = outside + std::min(std::max(qx, qy), 0.0) - radius;
            row[x] = float(std::clamp(0.5 - distance, 0.0, 1.0));
        }
    }
    boxBlur(blurred_, patchWidth_, patchHeight, k);
}

namespace {

// The last few shadows made: a batch or a re-render draws the same one again and again,
// and blurring it costs more than darkening the canvas with it.
std::shared_ptr<const RoundedRectShadow> shadowFor(const QRectF& shape, double radius, double blurRadius) {
    struct Entry {
        QRectF shape;
        double radius, blurRadius;
        std::shared_ptr<const RoundedRectShadow> shadow;
    };
    static std::mutex mutex;
    static std::deque<Entry> recent;
    constexpr size_t KEPT = 4;
    {
        std::lock_guard lock(mutex);
        for (const Entry& entry : recent)
            if (entry.shape == shape && entry.radius == radius && entry.blurRadius == blurRadius)
                return entry.shadow;
    }
    auto made = std::make_shared<const RoundedRectShadow>(shape, radius, blurRadius);
    std::lock_guard lock(mutex);
    recent.push_front({shape, radius, blurRadius, made});
    if (recent.size() > KEPT) recent.pop_back();
    return made;
}

} // namespace

void drawBodyShadow(QImage& canvas, const QRectF& body, double radius, double offset, double blurRadius,
                    double alpha, int firstRow) {
    const std::shared_ptr<const RoundedRectShadow> made = shadowFor(body.translated(0, offset), radius, blurRadius);
    const RoundedRectShadow& shadow = *made;
    const QRect area = shadow.bounds() & canvas.rect().translated(0, firstRow);
    if (area.isEmpty()) return;
    radius = std::clamp(radius, 0.0, std::min(body.width(), body.height()) / 2);

    // Whole pixels under the body: between its rounded ends every pixel of a column is
    // covered, and between its rounded sides every pixel of a row.
    const int bodyLeft = int(std::ceil(body.left()));
    const int bodyRight = int(std::floor(body.right()));
    const int bodyTop = int(std::ceil(body.top()));
    const int bodyBottom = int(std::floor(body.bottom()));
    const int innerLeft = int(std::ceil(body.left() + radius));
    const int innerRight = int(std::floor(body.right() - radius));
    const int innerTop = int(std::ceil(body.top() + radius));
    const int innerBottom = int(std::floor(body.bottom() - radius));

    // Where each canvas column reads in the blurred copy.
    std::vector<int> patchColumns(size_t(area.width()));
    for (int x = area.left(); x <= area.right(); ++x)
        patchColumns[size_t(x - area.left())] = shadow.patchColumnAt(x);
    const float scale = float(alpha * 255);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int skipFrom = 0, skipTo = 0; // [skipFrom, skipTo) is hidden by the body
        if (y >= innerTop && y < innerBottom)
            skipFrom = bodyLeft, skipTo = bodyRight;
        else if (y >= bodyTop && y < bodyBottom)
            skipFrom = innerLeft, skipTo = innerRight;
        QRgb* line = reinterpret_cast<QRgb*>(canvas.scanLine(y - firstRow));
        const float* coverage = shadow.patchRowAt(y);
        const int* columns = patchColumns.data() - area.left();
        const auto darken = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const uint a = uint(scale * coverage[columns[x]] + 0.5f);
                if (a == 0) continue;
                const QRgb pixel = line[x];
                const uint keep = 255 - a;
                line[x] = qRgba(
                    int(multiplyBytes(qRed(pixel), keep)), int(multiplyBytes(qGreen(pixel), keep)),
                    int(multiplyBytes(qBlue(pixel), keep)), int(a + multiplyBytes(qAlpha(pixel), keep)));
            }
        };
        const int end = area.right() + 1;
        if (skipTo > skipFrom) {
            darken(area.left(), std::clamp(skipFrom, area.left(), end));
            darken(std::clamp(skipTo, area.left(), end), end);
        } else {
            darken(area.left(), end);
        }
    }
}
