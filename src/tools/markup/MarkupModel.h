#pragma once
// The markup editor's choices (tool, colour, stamp font, stamp size) and its shapes.
// Pure values, usable on any thread except for font lookup (main thread).
#include "style/StyleConfig.h"

#include <QFont>
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <variant>

// Raw values are declaration order; they tag the editor's pop-up items.
enum class MarkupTool : int { arrow, text, blur, highlight, spotlight };
enum class MarkupColor : int { red, yellow, black, white };
enum class MarkupFont : int { bold, clean, serif, mono };
enum class MarkupTextSize : int { small, medium, large, huge };

template <> constexpr int caseCount<MarkupTool>() {
    return 5;
}
template <> constexpr int caseCount<MarkupColor>() {
    return 4;
}
template <> constexpr int caseCount<MarkupFont>() {
    return 4;
}
template <> constexpr int caseCount<MarkupTextSize>() {
    return 4;
}

QString title(MarkupTool tool);
QString title(MarkupColor color);
RGBColor rgbColor(MarkupColor color);
QString title(MarkupFont font);
// The stamp font's family and weight; its size is set where it is drawn. Serif is
// Georgia where installed, else the system's serif family. Main thread.
QFont stampFont(MarkupFont font);
QString title(MarkupTextSize size);
double scale(MarkupTextSize size);

// A font whose glyphs are `pixels` units high on `device` (image pixels when the
// painter's transform maps one unit to one image pixel); fractional sizes are kept.
QFont fontOfPixelSize(QFont font, double pixels, const QPaintDevice* device);

// Shapes live in the picture's pixel space: one unit is one image pixel, origin at the
// bottom-left corner, y up, not rounded. Rectangles are normalised.
struct ArrowShape {
    QPointF from;
    QPointF to;
    MarkupColor color = MarkupColor::red;
};
struct TextShape {
    QString string;
    // The bottom-left corner of the text's line box.
    QPointF point;
    MarkupColor color = MarkupColor::red;
    MarkupFont font = MarkupFont::bold;
    MarkupTextSize size = MarkupTextSize::medium;
};
struct BlurShape {
    QRectF rect;
};
struct HighlightShape {
    QRectF rect;
    MarkupColor color = MarkupColor::red;
};
struct SpotlightShape {
    QRectF rect;
};

// A plain value, copied freely; a list of them draws oldest first.
using MarkupShape = std::variant<ArrowShape, TextShape, BlurShape, HighlightShape, SpotlightShape>;
