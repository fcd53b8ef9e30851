#pragma once
// Where recognised lines lie on the page: rows, the cells of a row, and the columns that
// a value wraps within. Every join of one line to another asks these. Pure; any thread.
#include "platform/TextRecognizer.h"

#include <optional>
#include <utility>
#include <vector>

namespace redaction {

// Pieces of one row further apart than this many line heights lie in different cells (a
// table's columns, a side panel beside a page's column, a button or a time beside a
// bubble): a value wraps at the end of its cell, not of the screen's row.
constexpr double CELL_GAP = 1.5;
// How recognition writes such a gap inside one line.
const QString CELL_BLANKS = QStringLiteral("  ");
// A row is full when it ends within this many line heights of the text around it.
constexpr double FULL_ROW_SLACK = 1.5;
// Rows start at one edge of a block when their left ends lie within this many line
// heights (recognition may lose a row's first character).
constexpr double BLOCK_EDGE = 1.5;
constexpr double SAME_ROW = 0.5;       // centre distance of pieces on one row, in line heights
constexpr double ROW_BELOW_FROM = 0.6; // centre distances, in line heights
constexpr double ROW_BELOW_TO = 2.6;

bool hasLetterOrNumber(const QString& text);
bool onOneRow(const QRect& a, const QRect& b);

// The left and right ends of the cell of line `line`: the pieces of text on its row that
// reach it through gaps of less than CELL_GAP line heights.
std::pair<int, int> cellOf(const std::vector<RecognizedLine>& lines, const std::vector<bool>& withText,
                           size_t line);

// The cells of a page's lines (see cellOf()), each worked out once when first asked, and
// the one test of whether a piece of text lies in another column than a line's cell.
class PageCells {
  public:
    explicit PageCells(const std::vector<RecognizedLine>& lines);
    std::pair<int, int> of(size_t line) const;
    // Whether `other` lies wholly left or right of the cell of `line`, past a gap of more
    // than CELL_GAP line heights: a side menu, a table's next column, a slide's other
    // column. Such text neither continues a value of the line nor stands for its row below.
    bool otherColumn(size_t line, const QRect& other) const;

  private:
    const std::vector<RecognizedLine>& lines_;
    std::vector<bool> hasText_;
    mutable std::vector<std::optional<std::pair<int, int>>> cells_;
};

// Which lines read as text: with a letter or number, and not far flatter than the page's
// lines (a rule of dashes that recognition reads as "eoeee").
std::vector<bool> linesReadingAsText(const std::vector<RecognizedLine>& lines);

} // namespace redaction
