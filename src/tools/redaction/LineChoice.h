#pragma once
// Lines chosen: which recognised lines hold sensitive text, read alone, read on with the
// lines that may continue them, and sharing a word with a match; and what each match
// found covers. Pure; any thread.
#include "platform/TextRecognizer.h"
#include "tools/redaction/RowReading.h"

#include <vector>

namespace redaction {

// The recognised lines and character ranges that one found item covers.
struct ItemSpan {
    size_t line;
    qsizetype from, to;
};
struct LineChoiceResult {
    std::vector<size_t> chosen;
    std::vector<Ending> endings;
    std::vector<bool> misreadEnds;
    std::vector<std::vector<ItemSpan>> items; // of the matches
    std::vector<bool> fullRows;               // of the lines a match runs to the end of
};

LineChoiceResult chooseLines(const std::vector<RecognizedLine>& lines);

} // namespace redaction
