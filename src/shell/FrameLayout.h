#pragma once
// How the frame window's content is divided, and the size label's text. Rectangles are
// in points, origin at the bottom left, y upward, each in its parent's coordinates:
// the phone and the bar in the window content's, the bar's controls in the bar's.
#include "core/Geometry.h"
#include "style/StyleConfig.h"

#include <QString>

#include <array>

// The phone view and the bar view in a content area of this size. The phone takes all
// the height the bar and the gap leave.
struct FrameLayout {
    Rect phone;
    Rect bar;
};
FrameLayout frameLayout(Size content, bool controlsAbovePhone);

// The bar's controls in a bar `barWidth` points wide (and BAR_H high).
struct BarLayout {
    Rect sizeLabel;
    // The room a message longer than the size label's one line may take: the label's
    // width, from just above the pop-up row to just under the bar's top edge. It holds
    // the size label's line.
    Rect messageArea;
    Rect swatch;
    // In order: smaller (−), larger (+), Rotate, Select, Capture, ✕.
    std::array<Rect, 6> buttons;
    // In order: canvas, backdrop, frame.
    std::array<Rect, 3> popups;
};
BarLayout barLayout(double barWidth);

// The size label's text for the phone screen area `screenArea` (points) on a screen of
// `backingScale` pixels per point, e.g. "Portrait  •  528 × 1145  •  iPhone 16".
QString sizeLabelText(const Rect& screenArea, double backingScale, bool isLandscape,
                      const StyleConfig& style);
