// Rows as read: blanks that recognition put inside a token, and the misreadings the rules
// do or do not take for a secret.
#include "tools/redaction/RowReading.h"
#include "tools/redaction/RedactionBoxes.h"

#include <gtest/gtest.h>

namespace {

// A line whose words stand at the given gaps (pixels) from each other, 20 pixels high,
// each word 10 pixels a character.
RecognizedLine lineOfWords(const QStringList& words, const std::vector<int>& gaps, int top = 10) {
    RecognizedLine line;
    line.text = words.join(u' ');
    int x = 10;
    for (qsizetype n = 0; n < words.size(); ++n) {
        if (n > 0) x += gaps[size_t(n - 1)];
        line.words.push_back(QRect(x, top, 10 * int(words[n].size()), 20));
        x += 10 * int(words[n].size());
    }
    line.box = QRect(10, top, x - 10, 20);
    return line;
}

TEST(RowReading, NarrowBlanksInsideATokenAreClosed) {
    struct Case {
        const char* name;
        std::vector<RecognizedLine> lines;
        QString first; // the first line as the rules read it
        bool hidden;   // the first line is taken
    };
    // The page's word spaces are 6 pixels (0.3 of a line); blanks of 1 or 2 pixels part no words.
    const RecognizedLine prose = lineOfWords(
        {"We", "will", "meet", "at", "the", "lobby", "after", "lunch", "then"}, {6, 6, 6, 6, 6, 6, 6, 6}, 60);
    const std::vector<Case> cases = {
        {"a generated password read in three pieces",
         {lineOfWords({"RrMmyfLQJ6ld3qqqTy", "LUVuaJ", "Iws3qwY1"}, {2, 1}), prose},
         "RrMmyfLQJ6ld3qqqTyLUVuaJIws3qwY1",
         true},
        {"a web token's last row read with a blank",
         {lineOfWords({"wAeH", "j-5fQ2xYt0bL9mKe4RpZs8uVw3NcHd"}, {1}), prose},
         "wAeHj-5fQ2xYt0bL9mKe4RpZs8uVw3NcHd",
         true},
        {"words at the page's spacing stay apart",
         {lineOfWords({"RrMmyfLQJ6ld3qqqTy", "LUVuaJ", "Iws3qwY1"}, {6, 6}), prose},
         "RrMmyfLQJ6ld3qqqTy LUVuaJ Iws3qwY1",
         false},
        {"a blank after a mark stays",
         {lineOfWords({"(415)", "555-0134"}, {1}), prose},
         "(415) 555-0134",
         true},
        {"words read out of order stay as read",
         {lineOfWords({"RrMmyfLQJ6ld3qqqTy", "LUVuaJ", "Iws3qwY1"}, {-30, 1}), prose},
         "RrMmyfLQJ6ld3qqqTy LUVuaJ Iws3qwY1",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redaction::withNarrowBlanksClosed(c.lines).front().text, c.first) << c.name;
        const std::vector<size_t> taken = linesToRedact(c.lines);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), 0), c.hidden ? 1 : 0) << c.name;
    }
}

TEST(RowReading, WhatTheRulesTakeForASecret) {
    struct Case {
        const char* name;
        QString line;
        bool hidden;
    };
    const std::vector<Case> cases = {
        {"an organisation's id", "ORG_ID=org-jLiFYjJhDbSZXgYf9WZBsLr6", false},
        {"a key of the same shape", "TOKEN=jLiFYjJhDbSZXgYf9WZBsLr6", true},
        {"an address masked with bullets read as letters", "We sent a code to reee@proton.me", false},
        {"an address masked with stars", "be**@yahoo.com", false},
        {"an address masked with marks and letters", "ne+**@outlook.com", false},
        {"an address", "jess@proton.me", true},
        {"a network address with a dot lost", "Host 10.200.21794", true},
        {"a network address with its first dot lost", "Host 10200.217.94", true},
        {"a day written with dots", "Paid 12.03.2024", false},
        {"a version", "v2.14.3", false},
        // What the rules do not know stays readable; an IBAN's digits are a card's run, and
        // its line is hidden whole.
        {"an IBAN in groups of four", "IBAN DE89 3704 0044 0532 0130 00", true},
        {"a MAC address", "Wi-Fi 3c:22:fb:9a:11:0e", false},
        {"a passport number", "Passport C01X00T47", false},
        {"a short token in a link", "https://example.com/reset?t=Qx7kP2m", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesToRedact({{c.line, QRect(10, 10, 400, 20)}}).size(), c.hidden ? 1u : 0u) << c.name;
}

} // namespace
