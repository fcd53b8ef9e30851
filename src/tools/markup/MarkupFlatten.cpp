#include "tools/markup/MarkupFlatten.h"

#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "platform/PngEncoder.h"
#include "style/Pixelation.h"
#include "tools/markup/MarkupDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr int MAX_STRIPES = 16;
// Rows brought up to date together before a shape is drawn over them: a shape's
// neighbourhood costs little more than its own rows.
constexpr int BAND_ROWS = 16;

// One flattening. Shapes are drawn oldest first on the calling thread, but the
// spotlights' dims, which cover nearly the whole picture, are laid lazily: a band of
// rows receives the dims due so far only when a shape is about to be drawn over it, all
// of them in one pass, and its stripe takes the rest and is encoded as soon as no later
// shape reaches it, while the calling thread draws on elsewhere.
class Flattening {
  public:
    Flattening(const QImage& picture, const std::vector<MarkupShape>& shapes, QImage& flat)
        : picture_(picture)
        , source_(picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied
                      ? picture
                      : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        , shapes_(shapes)
        , flat_(flat)
        , bits_(flat.bits())
        , bytesPerLine_(flat.bytesPerLine())
        , size_(flat.size())
        , dims_(spotlightsOf(shapes), QSizeF(flat.size()))
        // Opaque pictures stay opaque under every shape: their copy is written as RGB.
        , encoder_(flat, !picture.hasAlphaChannel(), MAX_STRIPES, true) {
        for (int stripe = 0; stripe < encoder_.stripeCount(); ++stripe) {
            const int first = stripe == 0 ? 0 : encoder_.endRow(stripe - 1);
            stripeBands_.push_back(int(bands_.size()));
            for (int top = first; top < encoder_.endRow(stripe); top += BAND_ROWS)
                bands_.push_back({top, std::min(top + BAND_ROWS, encoder_.endRow(stripe))});
        }
        stripeBands_.push_back(int(bands_.size()));
        int spotlights = 0;
        lastShapeOver_.assign(size_t(encoder_.stripeCount()), -1);
        for (size_t i = 0; i < shapes.size(); ++i) {
            spotlightsBefore_.push_back(spotlights);
            if (std::holds_alternative<SpotlightShape>(shapes[i])) {
                ++spotlights;
                painted_.emplace_back();
                continue;
            }
            const QRect painted = paintedPixels(shapes[i], QSizeF(size_), &flat_);
            painted_.push_back(painted);
            for (int stripe = 0; stripe < encoder_.stripeCount(); ++stripe)
                if (!painted.isEmpty() && painted.top() < encoder_.endRow(stripe) &&
                    painted.bottom() >= firstRow(stripe))
                    lastShapeOver_[size_t(stripe)] = int(i);
        }
    }

    void run(QThreadPool& helpers, bool encode) {
        // Stripes in the order they become final.
        std::vector<int> order(size_t(encoder_.stripeCount()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return lastShapeOver_[size_t(a)] < lastShapeOver_[size_t(b)]; });
        size_t handedOut = 0;
        SharedWork work(helpers); // after all it refers to: it finishes before they go
        const auto handOutUpTo = [&](int shape) {
            for (; handedOut < order.size() && lastShapeOver_[size_t(order[handedOut])] <= shape; ++handedOut)
                work.add([this, stripe = order[handedOut], encode] {
                    for (int band = stripeBands_[size_t(stripe)]; band < stripeBands_[size_t(stripe) + 1]; ++band)
                        bringUpToDate(band, dims_.count());
                    if (encode) encoder_.encode(stripe);
                });
        };
        handOutUpTo(-1);
        {
            QPainter painter(&flat_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            MarkupSurface surface{painter, QSizeF(size_), &picture_, {}};
            for (size_t i = 0; i < shapes_.size(); ++i) {
                if (std::holds_alternative<SpotlightShape>(shapes_[i])) continue;
                const QRect& painted = painted_[i];
                if (!painted.isEmpty()) {
                    for (int band = 0; band < int(bands_.size()); ++band)
                        if (bands_[size_t(band)].top <= painted.bottom() &&
                            bands_[size_t(band)].bottom > painted.top())
                            bringUpToDate(band, spotlightsBefore_[i]);
                }
                draw(shapes_[i], surface);
                if (const auto* blur = std::get_if<BlurShape>(&shapes_[i])) dimAsThePictureAround(*blur, i);
                handOutUpTo(int(i));
            }
        }
        handOutUpTo(int(shapes_.size()));
        work.finish();
    }

    QByteArray png() const { return encoder_.png(); }

    // A blur box puts the picture as opened back under it; the spotlights before it dimmed
    // the picture there, so they dim the box too. The surface draws no spotlight here and
    // so leaves that to us.
    void dimAsThePictureAround(const BlurShape& blur, size_t index) {
        const int spotlights = spotlightsBefore_[index];
        if (spotlights == 0) return;
        const QRectF& r = blur.rect;
        const QRect box =
            pixelationBox(QRectF(r.x(), size_.height() - r.y() - r.height(), r.width(), r.height()), size_);
        if (box.isEmpty()) return;
        dims_.apply(bits_, bytesPerLine_, 0, spotlights, box.top(), box.bottom() + 1, box.left(),
                    box.right() + 1);
    }

  private:
    struct Band {
        int top;
        int bottom;
        bool copied = false;
        // How many of the spotlights have dimmed it.
        int dimmedBy = 0;
    };

    static std::vector<SpotlightShape> spotlightsOf(const std::vector<MarkupShape>& shapes) {
        std::vector<SpotlightShape> spotlights;
        for (const MarkupShape& shape : shapes)
            if (const auto* spotlight = std::get_if<SpotlightShape>(&shape)) spotlights.push_back(*spotlight);
        return spotlights;
    }

    int firstRow(int stripe) const { return stripe == 0 ? 0 : encoder_.endRow(stripe - 1); }

    // The band's rows as the picture with every shape up to the `spotlights`th spotlight
    // on them. One thread at a time per band: the calling thread until its stripe is
    // handed out, that stripe's worker after.
    void bringUpToDate(int index, int spotlights) {
        Band& band = bands_[size_t(index)];
        if (!band.copied) {
            const bool forceOpaque = source_.format() == QImage::Format_RGB32;
            const int width = size_.width();
            for (int y = band.top; y < band.bottom; ++y) {
                const auto* in = reinterpret_cast<const QRgb*>(source_.constScanLine(y));
                auto* out = reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_);
                if (forceOpaque) {
                    for (int x = 0; x < width; ++x)
                        out[x] = in[x] | 0xff000000u;
                } else {
                    std::memcpy(out, in, size_t(width) * sizeof(QRgb));
                }
            }
            band.copied = true;
        }
        if (band.dimmedBy >= spotlights) return;
        dims_.apply(bits_, bytesPerLine_, band.dimmedBy, spotlights, band.top, band.bottom);
        band.dimmedBy = spotlights;
    }

    const QImage& picture_;
    // The picture in a format whose rows copy straight into the flat image.
    const QImage source_;
    const std::vector<MarkupShape>& shapes_;
    QImage& flat_;
    uchar* const bits_;
    const qsizetype bytesPerLine_;
    const QSize size_;
    const SpotlightDims dims_;
    PngStripeEncoder encoder_;
    std::vector<Band> bands_;
    // Each stripe's bands: [stripeBands_[s], stripeBands_[s + 1]).
    std::vector<int> stripeBands_;
    // Per shape: the spotlights before it, and the pixels it may paint (none for spotlights).
    std::vector<int> spotlightsBefore_;
    std::vector<QRect> painted_;
    // Per stripe: the last shape drawn over it, -1 for none.
    std::vector<int> lastShapeOver_;
};

FlattenedMarkup flatten(const QImage& picture, const std::vector<MarkupShape>& shapes, QThreadPool& helpers,
                        bool encode) {
    if (picture.isNull()) return {};
    QImage flat(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (flat.isNull()) return {};
    // The stamps' fonts are sized for this device, as they were for the picture's.
    flat.setDotsPerMeterX(picture.dotsPerMeterX());
    flat.setDotsPerMeterY(picture.dotsPerMeterY());
    Flattening flattening(picture, shapes, flat);
    flattening.run(helpers, encode);
    FlattenedMarkup result{flat, {}};
    if (!encode) return result;
    result.png = flattening.png();
    // A stripe that could not be encoded as the picture promised: the image as a whole.
    if (result.png.isEmpty()) result.png = encodePng(flat, helpers);
    return result;
}

} // namespace

QImage flattenMarkup(const QImage& picture, const std::vector<MarkupShape>& shapes) {
    return flatten(picture, shapes, imageWorkers(), false).image;
}

FlattenedMarkup flattenMarkupToPng(const QImage& picture, const std::vector<MarkupShape>& shapes,
                                   QThreadPool& helpers) {
    return flatten(picture, shapes, helpers, true);
}

QImage saveFlattenedMarkup(const QImage& picture, const std::vector<MarkupShape>& shapes, const QString& path) {
    const FlattenedMarkup flat = flattenMarkupToPng(picture, shapes, imageWorkers());
    if (flat.image.isNull() || flat.png.isEmpty() || !writeFileAtomically(path, flat.png)) return {};
    return flat.image;
}
