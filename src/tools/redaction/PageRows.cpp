/*
 * Judges by the lines' boxes which pieces share a row, how far the cell around a line reaches, and
 * which lines are tall enough to be text. PageCells refers to the caller's lines without copying
 * them, so they must outlive it unchanged. It keeps each cell that cellOf() grows, and
 * otherColumn() measures from that cell. Distances scale with line heights, not fixed pixels.
 */
#include "tools/redaction/PageRows.h"

#include <algorithm>
#include <cmath>

namespace redaction {

bool hasLetterOrNumber(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool onOneRow(const QRect& a, const QRect& b) {
    return std::abs(b.center().y() - a.center().y()) < SAME_ROW * std::max(a.height(), b.height());
}

// The row test stays on the line's own box while the ends grow, so the cell cannot drift to other
// rows. With a box 20 high ending at 200 the gap is 30: a piece from 225 to 300 joins, and then
// one starting at 320.
std::pair<int, int> cellOf(const std::vector<RecognizedLine>& lines, const std::vector<bool>& withText,
                           size_t line) {
    const QRect& box = lines[line].box;
    const double gap = CELL_GAP * box.height();
    int left = box.left(), right = box.right();
    // A piece passed over early may come within reach once a later one widens the cell, so passes
    // repeat until none does.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const QRect& other = lines[i].box;
            if (i == line || !withText[i] || !onOneRow(box, other)) continue;
            if (other.left() > right + gap || other.right() < left - gap) continue;
            if (other.left() < left || other.right() > right) {
                left = std::min(left, other.left());
                right = std::max(right, other.right());
                grew = true;
            }
        }
    }
    return {left, right};
}

PageCells::PageCells(const std::vector<RecognizedLine>& lines)
    : lines_(lines)
    , hasText_(lines.size())
    , cells_(lines.size()) {
    for (size_t i = 0; i < lines.size(); ++i)
        hasText_[i] = hasLetterOrNumber(lines[i].text);
}

std::pair<int, int> PageCells::of(size_t line) const {
    // This const method fills the cache, so threads must not share one object without a lock.
    if (!cells_[line]) cells_[line] = cellOf(lines_, hasText_, line);
    return *cells_[line];
}

bool PageCells::otherColumn(size_t line, const QRect& other) const {
    const auto [left, right] = of(line);
    const double gap = CELL_GAP * lines_[line].box.height();
    return other.right() < left - gap || other.left() > right + gap;
}

// Lines far flatter than the page's are no text: a rule of dashes read as "eoeee".
constexpr double FLAT_OF_MEDIAN = 0.4;

std::vector<bool> linesReadingAsText(const std::vector<RecognizedLine>& lines) {
    std::vector<int> heights;
    for (const RecognizedLine& line : lines)
        if (hasLetterOrNumber(line.text)) heights.push_back(line.box.height());
    std::vector<bool> text(lines.size(), false);
    if (heights.empty()) return text;
    // An even count takes the upper middle. Heights 6, 20 and 20 give 20, so lines under 8 drop
    // out.
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
    const double median = heights[heights.size() / 2];
    for (size_t i = 0; i < lines.size(); ++i)
        text[i] = hasLetterOrNumber(lines[i].text) && lines[i].box.height() >= FLAT_OF_MEDIAN * median;
    return text;
}

} // namespace redaction
