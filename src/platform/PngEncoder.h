#pragma once
// PNG encoding of canvases: 8-bit RGB when every pixel is opaque, else 8-bit RGBA with
// alpha not premultiplied. Any thread.
#include "platform/PngWriter.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

class QThreadPool;

// The PNG bytes of `image`; empty when it cannot be encoded (a null image, no memory).
// The rows are filtered and compressed in stripes that join into one standard zlib
// stream, so the file is an ordinary PNG. The stripes are shared between the calling
// thread and whichever of `helpers`' threads are free (imageWorkers() when not given);
// on a busy pool, a batch's own for one, the calling thread encodes them itself.
QByteArray encodePng(const QImage& image);
QByteArray encodePng(const QImage& image, QThreadPool& helpers);

// A PNG encoded in stripes of rows, for a canvas whose rows become final over time: a
// stripe can be encoded once its rows (and, unless the stripes stand alone, the row
// above its first) are final, on any thread, each stripe once, several at once.
class PngStripeEncoder {
  public:
    // `canvas`: ARGB32 premultiplied; its pixels are read in place, so it must outlive the
    // encoder and not be detached meanwhile. `opaque`: written as RGB, and a stripe that
    // meets a pixel that is not opaque fails. At most `stripeCount` stripes. With
    // `stripesAlone`, the first row of each stripe is filtered from its own pixels, so
    // that it does not need the row above.
    PngStripeEncoder(const QImage& canvas, bool opaque, int stripeCount, bool stripesAlone);
    // The same with the stripes the caller draws in: each ends one past its last row, in
    // rising order, the last at the canvas's height.
    PngStripeEncoder(const QImage& canvas, bool opaque, const std::vector<int>& stripeEnds,
                     bool stripesAlone);

    int stripeCount() const { return int(stripes_.size()); }
    // One past the stripe's last row.
    int endRow(int stripe) const;
    void encode(int stripe);
    // The whole file once every stripe is encoded; empty when one failed.
    QByteArray png() const;

  private:
    struct Stripe {
        int firstRow = 0;
        int rowCount = 0;
        bool last = false;
        std::unique_ptr<png::RowDeflater> deflater;
        bool ok = false;
    };
    void encodeStripe(Stripe& stripe);

    const QImage& canvas_;
    bool opaque_;
    bool alone_;
    std::vector<Stripe> stripes_;
};
