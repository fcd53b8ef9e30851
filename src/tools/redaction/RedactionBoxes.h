#pragma once
// Which recognised lines of a capture hold sensitive text, and the boxes that hide them.
// Pure; any thread. Boxes are in the image's own pixels, origin top left, y down (the
// recogniser's space).
#include "platform/TextRecognizer.h"

#include <QRect>
#include <QSize>

#include <vector>

// One box to make unreadable and the side of its square cells, in pixels.
struct PixelationBox {
    QRect rect;
    double cellSize = 8;
    bool operator==(const PixelationBox&) const = default;
};

// The indices of the lines to hide, each once: first the lines that hold sensitive text
// on their own, then the lines that a match overlaps when two adjacent lines are read as
// one without a blank (a value wrapped over both), then every line sharing a word of
// three or more characters with any match of all the lines read together. Lines without
// text are never taken.
//
// Recognition misreads tokens, so each reading is also tried mended: with the single
// blanks between token characters taken out, and with marks inside a run of letters and
// digits ("}", ")", "/") read as letters; and a run of 20 or more letters and digits
// holding both counts as a token whose prefix or length may have been misread.
std::vector<size_t> linesToRedact(const std::vector<RecognizedLine>& lines);

// The box that hides one line: its box widened on every side by the larger of 2 pixels
// and 15 % of its height, rounded outward to whole pixels and clamped to the image. The
// cells are at least the line's height, so that no cell shows a whole character.
PixelationBox redactionBox(const QRect& lineBox, const QSize& imageSize);

// The boxes of linesToRedact(lines), in that order, without empty or repeated boxes.
std::vector<PixelationBox> redactionBoxes(const std::vector<RecognizedLine>& lines, const QSize& imageSize);
