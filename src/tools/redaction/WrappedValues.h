#pragma once
// Wrapped values joined: which recognised lines may be read on as one text, along the page
// and in recognition order. Pure; any thread.
#include "platform/TextRecognizer.h"
#include "tools/redaction/PageRows.h"

#include <vector>

namespace redaction {

// How lines follow each other on the page. Recognition in sparse layout returns a row's
// pieces and the rules between them as lines of their own, in no reliable order, so
// besides lines next to each other in recognition order, a line is read on with the next
// piece to its right on its row and with each piece that starts the row below it.
struct ChainLink {
    size_t line;
    bool sameRow; // joined with a blank to the piece before it
};
using Chain = std::vector<ChainLink>;

// A value wraps over at most this many rows of a phone screen (a JSON Web Token at
// large text takes three).
constexpr size_t MAX_CHAIN = 4;

// The lines that may continue line `i`: the nearest pieces on its row to the right and
// the pieces that start the nearest row below, left of where `i` ends, in the column of
// its cell.
std::vector<ChainLink> followers(const std::vector<RecognizedLine>& lines, const PageCells& cells,
                                 const std::vector<size_t>& candidates, size_t i);

// Every chain of two or more lines to read as one: neighbours in recognition order, and
// walks along the page from each line. A chain goes past two lines only while each joint
// continues a token.
std::vector<Chain> neighbourChains(const std::vector<RecognizedLine>& lines,
                                   const std::vector<size_t>& withText, const std::vector<bool>& text);

} // namespace redaction
