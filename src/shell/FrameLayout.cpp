/*
 * Divides the window content between phone and bar, places the bar's controls and composes the
 * size text. These are plain calculations without shared state; the bar's rows are measured partly
 * from its bottom edge and partly from its top.
 */
#include "shell/FrameLayout.h"

#include "core/Layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Lays a row of controls of these widths, 4 points apart, centred in the bar but never
// closer than 4 points to its left edge.
template <std::size_t N>
std::array<Rect, N> row(double barWidth, const std::array<double, N>& widths, double y, double height) {
    const double spacing = 4;
    double total = spacing * (N - 1);
    for (double w : widths)
        total += w;
    // The three pop-ups take 248 + 8 = 256 points: a 300-point bar starts them at 22, 94 and 194.
    // Widths never shrink, so below 260 points the row runs past the right edge.
    double x = std::max(4.0, (barWidth - total) * 0.5);
    std::array<Rect, N> frames;
    for (std::size_t i = 0; i < N; ++i) {
        frames[i] = {x, y, widths[i], height};
        x += widths[i] + spacing;
    }
    return frames;
}

const QString SEPARATOR = QStringLiteral("  \u2022  ");

} // namespace

FrameLayout frameLayout(Size content, bool controlsAbovePhone) {
    // The content must be higher than BAR_H + GAP, or this is not positive.
    const double phoneHeight = content.height - BAR_H - GAP;
    if (controlsAbovePhone)
        return {{0, 0, content.width, phoneHeight}, {0, content.height - BAR_H, content.width, BAR_H}};
    return {{0, BAR_H + GAP, content.width, phoneHeight}, {0, 0, content.width, BAR_H}};
}

BarLayout barLayout(double barWidth) {
    const double h = BAR_H;
    BarLayout layout;
    layout.sizeLabel = {28, h - 25, barWidth - 56, 16};
    const double popupTop = h - 58 + 22;
    // Spans h - 35 to h - 2, 33 points whatever BAR_H is, around the label's line at h - 25 to h -
    // 9.
    layout.messageArea = {28, popupTop + 1, barWidth - 56, h - 2 - (popupTop + 1)};
    layout.swatch = {10, h - 24, 14, 14};
    layout.buttons = row<6>(barWidth, {28, 28, 50, 52, 72, 30}, 9, 24);
    layout.popups = row<3>(barWidth, {68, 96, 84}, h - 58, 22);
    return layout;
}

QString sizeLabelText(const Rect& screenArea, double backingScale, bool isLandscape,
                      const StyleConfig& style) {
    const auto pixels = [&](double points) {
        // Each side is rounded by itself: 572.6 points at scale 2 give 1145.
        return QString::number(static_cast<long long>(std::round(points * backingScale)));
    };
    QString text = (isLandscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait")) + SEPARATOR +
                   pixels(screenArea.width) + QStringLiteral(" \u00D7 ") + pixels(screenArea.height) +
                   SEPARATOR + title(style.model);
    if (const auto useText = use(style.canvas)) text += SEPARATOR + *useText;
    return text;
}
