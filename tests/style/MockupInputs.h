#pragma once
// What the mockup tests feed the drawing: a source whose every pixel shows, and a style
// that differs from the default only where a test says.
#include "style/StyleConfig.h"

#include <QImage>

#include <functional>

// Every pixel differs from its neighbours, so a shift or a blur shows.
inline QImage patterned(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7 + y * 3) % 256, (x * 13) % 256, (y * 5 + x) % 256);
    }
    return image;
}

inline StyleConfig styleWith(const std::function<void(StyleConfig&)>& change) {
    StyleConfig style;
    change(style);
    return style;
}
