#pragma once
// What decoding a HEIF file's primary image will cost, as the file's own boxes declare
// it, read before any pixel is decoded. A few bytes of a damaged file can make a grid
// whose canvas or tiles are far larger than the image the file says it holds, or a
// coded image whose parameter sets claim a larger picture than its size property; the
// decoder then allocates for those, not for the declared size. Any thread.
#include <QIODevice>
#include <QSize>

#include <optional>

struct HeifDecodeCost {
    // The primary image's stored size (before any crop or turn).
    QSize size;
    // Every pixel the decoder makes for it: each coded image at the size its parameter
    // sets give, grid canvases, and the images (alpha) that belong to it.
    qint64 pixels = 0;
};

// None when the boxes that say this cannot be read or do not hang together (a missing
// or dangling primary item, a grid whose tile count differs from its references, data
// outside the file). Reads from `file`, which must be open and seekable; leaves its
// position anywhere.
std::optional<HeifDecodeCost> heifDecodeCost(QIODevice& file);

// The most pixels a file whose primary image is stored at `size` may make: a few times
// what a well-made file of that size makes (tiles reaching one tile past the edges,
// coded sizes padded to whole blocks, a canvas, an alpha image).
qint64 heifDecodeBudget(QSize size);
