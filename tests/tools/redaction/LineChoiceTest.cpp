// Lines chosen on pages of everyday tools: what a value read on to the next row may take
// with it, and what a shared word hides.
#include "tools/redaction/RedactionBoxes.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::vector<RecognizedLine> lines;
    std::vector<size_t> hidden; // in ascending order
};

std::vector<size_t> sorted(std::vector<size_t> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(LineChoice, NeighboursOfValuesOnEverydayPages) {
    const std::vector<Case> cases = {
        // The last digits of a masked card end their cell above a card: run together they
        // make 20 digits, no card.
        {"a masked card above a card",
         {{QStringLiteral("Visa \u2022\u2022\u2022\u2022 9409"), QRect(648, 135, 75, 11)},
          {QStringLiteral("5974-5365-2234-3523"), QRect(648, 161, 119, 10)}},
         {1}},
        // An env file: a password ends its full row above the next setting's name.
        {"the setting under a password",
         {{QStringLiteral("DB_PASSWORD=Pb4TNErYGP86zVdcAZq32aqF rxwDZZFb"), QRect(16, 208, 343, 13)},
          {QStringLiteral("REGION=eu-central-1"), QRect(16, 230, 148, 11)},
          {QStringLiteral("MAX_UPLOAD_MB=444"), QRect(16, 252, 132, 13)}},
         {0}},
        // A masked address whose bullets were not read: its first letter stands apart.
        {"a masked address read in two pieces",
         {{QStringLiteral("J"), QRect(407, 162, 9, 15)},
          {QStringLiteral("@outlook.com"), QRect(434, 162, 93, 12)},
          {QStringLiteral("Backup"), QRect(241, 402, 48, 15)}},
         {}},
        // The ending of an address is every address's: it hides no org id.
        {"the ending of an address",
         {{QStringLiteral("SUPPORT_EMAIL=j.okafor40@mailbox.org"), QRect(32, 489, 344, 16)},
          {QStringLiteral("ORG_ID=org-jLiFYjJhDbSZXgYf9WZBsLr6"), QRect(32, 246, 335, 16)}},
         {0}},
        // A table's column of ids: a row that ends well short of the row below wrapped
        // nothing on to it, though the rows run together make a long token.
        {"a column of invoice numbers",
         {{QStringLiteral("#368261"), QRect(239, 238, 48, 11)},
          {QStringLiteral("INV-2025-6844"), QRect(240, 264, 81, 11)},
          {QStringLiteral("INV-2021-4317"), QRect(240, 290, 81, 11)},
          {QStringLiteral("Receipts are sent to the billing team"), QRect(240, 363, 233, 12)}},
         {}},
        // A line that recognition merged over two rows reaches no rows further than its own.
        {"a merged line far below",
         {{QStringLiteral("INV-2025-6844"), QRect(241, 265, 80, 9)},
          {QStringLiteral("DC-25372 _"), QRect(241, 317, 111, 35)},
          {QStringLiteral("24/10/2026"), QRect(360, 317, 60, 10)}},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(linesToRedact(c.lines)), c.hidden) << c.name;
}

} // namespace
