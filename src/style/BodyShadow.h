#pragma once
// The soft drop shadow under the phone body. Our own blur: three box passes, which
// come close to a Gaussian of sigma = blur radius / 2.
#include <QImage>
#include <QRect>
#include <QRectF>

#include <vector>

// The shadow of an opaque rounded rectangle, as coverage from 0 to 1 per canvas pixel
// (Qt top-left pixel coordinates). A blurred rounded rectangle is a nine-patch: its
// corners differ, but every row between the corners repeats the same profile, and so
// does every column. Only a shrunken copy of the shape, small enough to keep just the
// corners and one straight row and column, is blurred, whatever the body's size.
class RoundedRectShadow {
  public:
    RoundedRectShadow(const QRectF& shape, double radius, double blurRadius);

    // The pixels where the coverage may be above zero.
    QRect bounds() const { return {origin_.x(), origin_.y(), width_, height_}; }
    float coverageAt(int x, int y) const {
        if (!bounds().contains(x, y)) return 0;
        return patchRowAt(y)[patchColumnAt(x)];
    }
    // The same, split for walking a row: the blurred copy's row for canvas row y and
    // its column for canvas column x; both within bounds().
    const float* patchRowAt(int y) const {
        return blurred_.data() + size_t(patchRow(y - origin_.y())) * size_t(patchWidth_);
    }
    int patchColumnAt(int x) const { return patchColumn(x - origin_.x()); }

  private:
    int patchColumn(int u) const {
        return u <= splitX_ ? u : u >= splitX_ + shrinkX_ ? u - shrinkX_ : splitX_;
    }
    int patchRow(int v) const { return v <= splitY_ ? v : v >= splitY_ + shrinkY_ ? v - shrinkY_ : splitY_; }

    QPoint origin_;
    int width_ = 0;
    int height_ = 0;
    int shrinkX_ = 0; // columns taken out of the straight middle of the shape
    int shrinkY_ = 0;
    int splitX_ = 0; // a straight column of the blurred copy, repeated shrinkX_ times more
    int splitY_ = 0;
    int patchWidth_ = 0;
    std::vector<float> blurred_;
};

// Darkens `canvas` (ARGB32 premultiplied) with black at `alpha` times the shadow of the
// rounded rectangle `body` (Qt coordinates) moved `offset` pixels down. Pixels that the
// opaque body drawn next covers whole are left alone. `canvas` may be a band of the
// whole canvas whose first row is the whole canvas's row `firstRow`: only its rows change.
void drawBodyShadow(QImage& canvas, const QRectF& body, double radius, double offset, double blurRadius,
                    double alpha, int firstRow = 0);
