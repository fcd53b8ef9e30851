/*
 * Lays out and paints the store slides. slideLayout works out the band, the stage and the phone's
 * rectangle, and slideDrawing turns them into a paint callback. The whole-slide and the row-range
 * functions both hand that callback to the canvas helpers, so they paint the same picture.
 */
#include "library/AppStoreSet.h"

#include "library/ExportCanvas.h"

#include <algorithm>

const std::array<AppStoreSlide, 3>& appStoreSlides() {
    static const std::array<AppStoreSlide, 3> slides{{
        {QStringLiteral("6.7-inch"), 1290, 2796},
        {QStringLiteral("6.5-inch"), 1242, 2688},
        {QStringLiteral("iPad"), 2048, 2732},
    }};
    return slides;
}

SlideLayout slideLayout(const AppStoreSlide& slide, int phoneWidth, int phoneHeight) {
    SlideLayout layout;
    layout.band = int(0.15 * slide.height);
    layout.stage = slide.height - layout.band;
    // The tighter fit wins. For a 1290 x 2796 slide and a 1000 x 2000 phone, the band is 419 and
    // the stage 2377; width allows 1.187 and height 1.093, so the scale is 1.093. Both phone sizes
    // are divisors and must not be zero.
    layout.scale = std::min(0.92 * slide.width / phoneWidth, 0.92 * layout.stage / phoneHeight);
    const double width = phoneWidth * layout.scale;
    const double height = phoneHeight * layout.scale;
    layout.phone =
        QRectF((slide.width - width) / 2, layout.band + (layout.stage - height) / 2, width, height);
    return layout;
}

RGBColor bandColor(const RGBColor& bottom) {
    return {bottom.red * 0.65, bottom.green * 0.65, bottom.blue * 0.65, 1.0};
}

namespace {

CanvasDrawing slideDrawing(const AppStoreSlide& slide, const QImage& phone, const BackdropColors& colors) {
    const SlideLayout layout = slideLayout(slide, phone.width(), phone.height());
    // Only the layout is copied; slide, phone and colors are held by reference and must outlive
    // the callback.
    return [layout, &slide, &phone, &colors](Canvas& target, const QRectF& bounds) {
        drawBackdrop(target, bounds, colors);
        target.painter.fillRect(target.qtRect(QRectF(0, 0, slide.width, layout.band)),
                                toQColor(bandColor(colors.bottom)));
        target.painter.drawImage(target.qtRect(layout.phone), phone);
    };
}

} // namespace

bool drawAppStoreSlideRows(const QImage& canvas, const AppStoreSlide& slide, const QImage& phone,
                           const BackdropColors& colors, int firstRow, int rowCount) {
    return drawCanvasRows(canvas, firstRow, rowCount, slideDrawing(slide, phone, colors));
}

std::optional<QImage> drawAppStoreSlide(const AppStoreSlide& slide, const QImage& phone,
                                        const BackdropColors& colors) {
    // A null image measures 0 x 0, which slideLayout would divide by.
    if (phone.isNull()) return std::nullopt;
    return canvasImage(slide.width, slide.height, slideDrawing(slide, phone, colors));
}
