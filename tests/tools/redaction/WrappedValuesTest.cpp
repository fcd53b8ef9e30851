// Which lines are read on as the rest of a value wrapped at its row's end.
#include "tools/redaction/WrappedValues.h"
#include "tools/redaction/RedactionBoxes.h"

#include <gtest/gtest.h>

namespace {

using redaction::ChainLink;

struct Case {
    const char* name;
    std::vector<RecognizedLine> lines; // the first holds the head of a value
    std::vector<size_t> below;         // the lines read on below it
};

// A token of 40 characters that no rule sees in either of its halves.
const QString HEAD = QStringLiteral("3f786850e387550fdab836ed7e6d");
const QString TAIL = QStringLiteral("c881de23001b");

std::vector<Case> cases() {
    return {
        {"the row right below", {{HEAD, QRect(300, 100, 560, 20)}, {TAIL, QRect(300, 140, 240, 20)}}, {1}},
        // A side menu's entry lies between the two rows: it is no row below.
        {"a side menu's entry between the rows",
         {{HEAD, QRect(300, 100, 560, 20)},
          {QStringLiteral("Trash"), QRect(20, 124, 70, 20)},
          {TAIL, QRect(300, 140, 240, 20)}},
         {2}},
        // A slide's other column goes on beside the value, its rows between the value's.
        {"a line of the slide's other column",
         {{HEAD, QRect(600, 100, 560, 20)},
          {QStringLiteral("Hiring: 14 of 20 roles filled"), QRect(40, 122, 420, 20)},
          {TAIL, QRect(600, 140, 240, 20)}},
         {2}},
        {"the table's next column on the row below",
         {{HEAD, QRect(300, 100, 560, 20)},
          {TAIL, QRect(300, 140, 240, 20)},
          {QStringLiteral("2024-03-01"), QRect(940, 140, 150, 20)}},
         {1}},
    };
}

TEST(WrappedValues, TheRowBelowIsInTheValuesColumn) {
    for (const Case& c : cases()) {
        std::vector<size_t> all;
        for (size_t i = 0; i < c.lines.size(); ++i)
            all.push_back(i);
        const redaction::PageCells cells(c.lines);
        std::vector<size_t> below;
        for (const ChainLink& link : redaction::followers(c.lines, cells, all, 0))
            if (!link.sameRow) below.push_back(link.line);
        EXPECT_EQ(below, c.below) << c.name;
        // The value read on is found: its head and its tail are hidden, nothing else.
        std::vector<size_t> hidden = linesToRedact(c.lines);
        std::sort(hidden.begin(), hidden.end());
        EXPECT_EQ(hidden, (std::vector<size_t>{0, c.below.front()})) << c.name;
    }
}

} // namespace
