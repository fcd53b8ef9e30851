/*
 * Places finished phone renders in a row on one canvas and draws a centred title below each.
 * stageLayout works out all the geometry from the pixel sizes alone, and drawMultiPhoneStage then
 * paints by it, pairing renders and rectangles by index.
 */
#include "library/MultiPhoneStage.h"

#include "library/ExportCanvas.h"
#include "style/CompositeHelpers.h"

#include <algorithm>

StyleConfig stageRenderStyle(StyleConfig style, ModelPreset model) {
    style.model = model;
    style.backdrop = Backdrop::none;
    style.canvas = CanvasSize::auto_;
    return style;
}

// Spacing grows with the tallest render but has fixed minimums. For renders of 400 by 960 and 300
// by 800 the margin is 80, the gap 96 and the label band 60, so the canvas is 956 by 1180. The
// phones start at x 80 and 576 and at y 140 and 300, and both tops lie at 1100.
StageLayout stageLayout(const std::vector<QSize>& renders) {
    StageLayout layout;
    int tallest = 0;
    int widths = 0;
    for (const QSize& render : renders) {
        tallest = std::max(tallest, render.height());
        widths += render.width();
    }
    layout.margin = std::max(24, tallest / 12);
    layout.gap = std::max(24, tallest / 10);
    layout.labelBand = std::max(28, tallest / 16);
    // Without the test an empty list would count minus one gap and narrow the canvas.
    const int gaps = renders.empty() ? 0 : int(renders.size()) - 1;
    layout.width = 2 * layout.margin + widths + gaps * layout.gap;
    layout.height = 2 * layout.margin + tallest + layout.labelBand;
    layout.titlePoints = 0.55 * layout.labelBand;
    layout.titleBaselineY = layout.margin;
    double x = layout.margin;
    for (const QSize& render : renders) {
        layout.phones.emplace_back(x, layout.margin + layout.labelBand + tallest - render.height(),
                                   render.width(), render.height());
        x += render.width() + layout.gap;
    }
    return layout;
}

std::optional<QImage> drawMultiPhoneStage(const std::vector<StageRender>& renders) {
    std::vector<QSize> sizes;
    for (const StageRender& render : renders)
        sizes.push_back(render.image.size());
    const StageLayout layout = stageLayout(sizes);
    // The stage never shows the user's backdrop: always the colours of none.
    StyleConfig dark;
    dark.backdrop = Backdrop::none;
    const BackdropColors colors = currentBackdropColors(dark);
    const QFont font = exportLabelFont(layout.titlePoints);
    QColor titleColour(Qt::white);
    titleColour.setAlphaF(0.9f);
    return canvasImage(layout.width, layout.height, [&](Canvas& canvas, const QRectF& bounds) {
        drawBackdrop(canvas, bounds, colors);
        for (size_t i = 0; i < renders.size(); ++i) {
            const QRectF& phone = layout.phones[i];
            canvas.painter.drawImage(canvas.qtRect(phone), renders[i].image);
            // Half the difference goes on each side; a title wider than its phone overhangs it
            // equally left and right.
            const double titleWidth = textLineWidth(renders[i].title, font);
            drawTextLine(canvas, renders[i].title, font, titleColour,
                         {phone.x() + (phone.width() - titleWidth) / 2, layout.titleBaselineY});
        }
    });
}
