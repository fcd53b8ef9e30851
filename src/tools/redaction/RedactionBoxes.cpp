#include "tools/redaction/RedactionBoxes.h"

#include "tools/redaction/LineChoice.h"
#include "tools/redaction/PageRows.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace redaction;

namespace {

constexpr double MIN_MARGIN = 3;
constexpr double MARGIN_OF_HEIGHT = 0.15;
// Recognition may leave a faint or clipped character out of a line at either end: the
// sides get about a character's width.
constexpr double SIDE_MARGIN_OF_HEIGHT = 0.5;
// Boxes on one row closer than this many line heights become one, so that no strip of a
// value shows between the pieces recognition read.
constexpr double ROW_GAP_CLOSED = 1.5;
// The rest of a value cut at a row's end, when recognition read nothing of it, lies at the
// start of the next row: looked for this many line heights from the cut row's left and
// down to this far below its top; the row's left edge is that of the text within this
// many line heights.
constexpr double TAIL_WIDTH = 4;
constexpr double TAIL_BOTTOM = 3.5;
constexpr double TAIL_LEFT_SLACK = 0.75;
constexpr double TAIL_SEARCH_ROWS = 4;
constexpr double MIN_CELL = 8;
constexpr double CELLS_ACROSS = 30;

// The margins around a line `height` pixels high: above and below, and at the sides.
double marginAround(double height) {
    return std::max(MIN_MARGIN, MARGIN_OF_HEIGHT * height);
}
double sideMargin(double height) {
    return std::max(marginAround(height), SIDE_MARGIN_OF_HEIGHT * height);
}

// Where the rest of a value cut at the end of `line` would lie when recognition read
// nothing of it: the start of the row below, from the left edge of the text around it to
// the first text read on that row, so that with its margins it ends there. For a value of
// open length, empty when that row was read from its start or when the value's row ends
// short of the text around it (nothing wrapped); a value surely cut goes on there
// whatever recognition read. It stops above a row further down that was read.
QRect tailBelow(const std::vector<RecognizedLine>& lines, const std::vector<bool>& text, size_t line,
                Ending ending, bool fullRow, double marginHeight) {
    const QRect& box = lines[line].box;
    const double height = box.height();
    const double centre = box.center().y();
    // The value wraps inside its cell: text of another column, left of it (a side menu,
    // a table's names) or right of it (a table's dates, a side panel), neither sets the
    // left edge of the rows nor stands for the row below.
    // Flat lines (dashes around a value) bridge its cell too.
    const PageCells cells(lines);
    const auto otherColumn = [&](const QRect& other) { return cells.otherColumn(line, other); };
    int left = box.left();
    std::optional<int> right;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRect& other = lines[i].box;
        if (i == line || !text[i] || std::abs(other.center().y() - centre) >= TAIL_SEARCH_ROWS * height ||
            otherColumn(other))
            continue;
        left = std::min(left, other.left());
        right = std::max(right.value_or(other.right()), other.right());
    }
    // A key of open length wrapped only if its cell reaches the end of its block, the cells
    // anywhere on the page that start where it starts, and of the rows around it.
    if (ending == Ending::open && (!fullRow || !right || box.right() < *right - FULL_ROW_SLACK * height))
        return QRect();
    // Recognition may have lost the first character of the rows around.
    QRect tail(QPoint(int(std::floor(left - TAIL_LEFT_SLACK * height)), box.bottom() + 1),
               QPoint(int(std::ceil(box.left() + TAIL_WIDTH * height)),
                      int(std::ceil(box.top() + TAIL_BOTTOM * height))));
    // A key of open length may run on as far as its row: when recognition read nothing of
    // the row below under it, the rest is not known to end short of that.
    const bool rowBelowRead = std::any_of(lines.begin(), lines.end(), [&](const RecognizedLine& other) {
        const double dy = other.box.center().y() - centre;
        return &other != &lines[line] && text[size_t(&other - lines.data())] && !otherColumn(other.box) &&
               dy > ROW_BELOW_FROM * height && dy < ROW_BELOW_TO * height && other.box.right() >= left &&
               other.box.left() <= box.right();
    });
    if (ending == Ending::open && !rowBelowRead) tail.setRight(std::max(tail.right(), box.right()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRect& other = lines[i].box;
        if (i == line || !text[i] || !other.intersects(tail) || otherColumn(other)) continue;
        if (other.center().y() - centre >= ROW_BELOW_TO * height)
            tail.setBottom(
                std::min(tail.bottom(), int(std::floor(other.top() - 1 - marginAround(marginHeight)))));
        else if (ending == Ending::open && other.left() <= left + height)
            return QRect();              // the row below was read from its start
        else if (ending == Ending::open) // a value surely cut goes on there whatever recognition read
            tail.setRight(
                std::min(tail.right(), int(std::floor(other.left() - 1 - sideMargin(marginHeight)))));
    }
    return tail.isValid() ? tail : QRect();
}

// `rect` widened by the margins of a line `height` pixels high, rounded outward and
// clamped to the image, with cells at least that high.
PixelationBox boxAround(const QRect& rect, const QSize& imageSize, double height) {
    const double margin = marginAround(height);
    const double side = sideMargin(height);
    const double left = std::max(0.0, std::floor(rect.x() - side));
    const double top = std::max(0.0, std::floor(rect.y() - margin));
    const double right = std::min(double(imageSize.width()), std::ceil(rect.x() + rect.width() + side));
    const double bottom = std::min(double(imageSize.height()), std::ceil(rect.y() + rect.height() + margin));
    PixelationBox box;
    if (right > left && bottom > top)
        box.rect = QRect(int(left), int(top), int(right - left), int(bottom - top));
    box.cellSize = std::max({MIN_CELL, box.rect.width() / CELLS_ACROSS, height});
    return box;
}

} // namespace

PixelationBox redactionBox(const QRect& lineBox, const QSize& imageSize) {
    return boxAround(lineBox, imageSize, lineBox.height());
}

namespace {

bool onOneRowClose(const PixelationBox& a, const PixelationBox& b) {
    const int overlap = std::min(a.rect.bottom(), b.rect.bottom()) - std::max(a.rect.top(), b.rect.top()) + 1;
    const int lower = std::min(a.rect.height(), b.rect.height());
    if (overlap * 2 < lower) return false;
    const int gap = std::max(a.rect.left(), b.rect.left()) - std::min(a.rect.right(), b.rect.right()) - 1;
    return gap <= ROW_GAP_CLOSED * std::max(a.rect.height(), b.rect.height());
}

// Where characters [from, to) of a line lie, its box shared out evenly among its
// characters.
QRectF characterSpan(const RecognizedLine& line, qsizetype from, qsizetype to) {
    const double each = line.box.width() / double(std::max<qsizetype>(1, line.text.size()));
    return QRectF(line.box.x() + from * each, line.box.y(), (to - from) * each, line.box.height());
}

// Whether two items are one: their places overlap by at least half the smaller along
// both axes (the same item read again, not a neighbour on its row).
bool sameItem(const RedactionItem& a, const RedactionItem& b) {
    for (const QRectF& x : a.place)
        for (const QRectF& y : b.place) {
            const QRectF common = x & y;
            if (!common.isEmpty() && common.width() >= 0.5 * std::min(x.width(), y.width()) &&
                common.height() >= 0.5 * std::min(x.height(), y.height()))
                return true;
        }
    return false;
}

} // namespace

void RedactionFindings::add(const RedactionFindings& more) {
    for (const PixelationBox& box : more.boxes)
        if (std::none_of(boxes.begin(), boxes.end(),
                         [&](const PixelationBox& b) { return b.rect == box.rect; }))
            boxes.push_back(box);
    for (const RedactionItem& item : more.items) {
        // An item found again joins the one found before, and joins together any it
        // overlaps.
        RedactionItem merged = item;
        for (auto it = items.begin(); it != items.end();) {
            if (!sameItem(*it, merged)) {
                ++it;
                continue;
            }
            merged.place.insert(merged.place.end(), it->place.begin(), it->place.end());
            it = items.erase(it);
        }
        items.push_back(std::move(merged));
    }
}

int RedactionFindings::itemCount(const QSize& imageSize) const {
    const QRectF image(QPointF(0, 0), QSizeF(imageSize));
    return int(std::count_if(items.begin(), items.end(), [&](const RedactionItem& item) {
        return std::any_of(item.place.begin(), item.place.end(),
                           [&](const QRectF& r) { return r.intersects(image); });
    }));
}

RedactionFindings findRedactions(const std::vector<RecognizedLine>& read, const QSize& imageSize) {
    const std::vector<RecognizedLine> lines = withNarrowBlanksClosed(read);
    const LineChoiceResult choice = chooseLines(lines);
    RedactionFindings found;
    // Recognition boxes a line without its descenders or ascenders tightly: margins are
    // at least those of the page's usual line.
    std::vector<int> textHeights;
    for (const RecognizedLine& line : lines)
        if (hasLetterOrNumber(line.text)) textHeights.push_back(line.box.height());
    double usual = 0;
    if (!textHeights.empty()) {
        std::nth_element(textHeights.begin(), textHeights.begin() + qsizetype(textHeights.size() / 2),
                         textHeights.end());
        usual = textHeights[textHeights.size() / 2];
    }
    std::vector<QRect> lineBoxes;
    std::vector<double> heights;
    for (size_t line : choice.chosen) {
        const double height = std::max<double>(lines[line].box.height(), usual);
        QRect box = lines[line].box;
        // A character's width more after a misread last digit.
        if (choice.misreadEnds[line]) box.setRight(box.right() + int(std::ceil(height)));
        lineBoxes.push_back(box);
        heights.push_back(height);
    }
    const std::vector<bool> text = linesReadingAsText(lines);
    for (size_t line : choice.chosen)
        if (choice.endings[line] != Ending::whole)
            if (const QRect tail = tailBelow(lines, text, line, choice.endings[line], choice.fullRows[line],
                                             std::max<double>(lines[line].box.height(), usual));
                !tail.isEmpty()) {
                lineBoxes.push_back(tail);
                heights.push_back(std::max<double>(lines[line].box.height(), usual));
            }

    RedactionFindings items;
    for (const std::vector<ItemSpan>& spans : choice.items) {
        RedactionItem item;
        for (const ItemSpan& span : spans)
            item.place.push_back(characterSpan(lines[span.line], span.from, span.to));
        items.add({{}, {item}});
    }
    found.items = std::move(items.items);

    std::vector<PixelationBox>& boxes = found.boxes;
    for (size_t n = 0; n < lineBoxes.size(); ++n) {
        PixelationBox box = boxAround(lineBoxes[n], imageSize, heights[n]);
        if (box.rect.isEmpty()) continue;
        // A box close beside others on its row takes them in, at the place of the first.
        size_t place = boxes.size();
        for (;;) {
            const auto other = std::find_if(boxes.begin(), boxes.end(), [&](const PixelationBox& b) {
                return b.rect != box.rect && onOneRowClose(b, box);
            });
            if (other == boxes.end()) break;
            box.rect |= other->rect;
            box.cellSize = std::max({box.cellSize, other->cellSize, box.rect.width() / CELLS_ACROSS});
            place = std::min(place, size_t(other - boxes.begin()));
            boxes.erase(other);
        }
        const bool known = std::any_of(boxes.begin(), boxes.end(),
                                       [&](const PixelationBox& b) { return b.rect == box.rect; });
        if (!known) boxes.insert(boxes.begin() + qsizetype(std::min(place, boxes.size())), box);
    }
    return found;
}

std::vector<PixelationBox> redactionBoxes(const std::vector<RecognizedLine>& lines, const QSize& imageSize) {
    return findRedactions(lines, imageSize).boxes;
}
