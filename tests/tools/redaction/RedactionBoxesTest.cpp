#include "tools/redaction/RedactionBoxes.h"

#include <QRegion>
#include <gtest/gtest.h>

namespace {

// Lines one above the other, 20 pixels high, as a recogniser returns them.
std::vector<RecognizedLine> linesOf(const QStringList& texts) {
    std::vector<RecognizedLine> lines;
    for (int n = 0; n < texts.size(); ++n)
        lines.push_back({texts[n], QRect(10, 10 + 40 * n, 300, 20)});
    return lines;
}

struct Row {
    const char* name;
    QStringList lines;
    std::vector<size_t> chosen;
};

TEST(RedactionBoxes, LinesToRedact) {
    const std::vector<Row> rows = {
        {"nothing sensitive", {"Settings", "Wi-Fi Office 5G", "Battery 92%"}, {}},
        {"one address", {"Inbox:", "ann@example.org", "2 new"}, {1}},
        // Read together without a blank, the words around an address run into it.
        {"neighbours that run into an address", {"Mail", "ann@example.org", "Sent"}, {1, 0, 2}},
        {"lines without text are skipped", {"", "ann@example.org"}, {1}},
        {"single lines first, then shared words",
         {"Visit example shop", "ann@example.org", "4111 1111 1111 1111"},
         {1, 2, 0}},
        {"card split over two lines", {"Card 4111 1111", "1111 1111", "Expires 04/29"}, {0, 1}},
        {"address wrapped at the at sign", {"Contact: ann@", "example.org today"}, {0, 1}},
        {"token wrapped at phone width",
         {"token 3f786850e387550fdab836ed", "7e6dc881de23001b", "— copied"},
         {0, 1}},
        {"token broken by a stray blank", {"Commit:", "3f786850e387550fdab8 36ed7e6dc881de23001b"}, {1}},
        {"JSON Web Token broken by a stray blank",
         {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIi OiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N"},
         {0}},
        {"key broken after its prefix", {"OPENAI_KEY sk- proj4f9Qa77Lm"}, {0}},
        {"a mark read inside a token", {"Token: ghp_mZeNycwqpdY3}yKETW8PruHqukAQEu"}, {0}},
        {"a misread key prefix", {"try AAIAMMCR7BETDFAXHJE3"}, {0}},
        {"a wrapped address takes the short rest",
         {"Key: https://hooks.slack.com/services/TRX/BJFF5", "76U7"},
         {0, 1}},
        // Read together, the label's last word runs into the address: both are hidden.
        {"the line before an address", {"Contact", "ann@example.org"}, {1, 0}},
        // Words run together never make a token, even with a number among them.
        {"a sentence is not a token",
         {"Please enter the verification code we sent to your phone within 5 minutes of requesting it"},
         {}},
        {"a short word with digits is not a token piece",
         {"Connected to Office 5G network since yesterday afternoon at home"},
         {}},
        {"twelve digits and a version are not secrets", {"Order 123456789012", "Version 1.2.3"}, {}},
        // A 31-character digest is one short of a long token, and lower-case letters and
        // digits are no vendor's key shape: it stays, as does the number under a wrapped token.
        {"a 31-character digest", {"try d0a5e3c5261ad1592fcab5c64679730"}, {}},
        {"a 31-character digest under a caption", {"Copy this value", "0d1f60b13e9e349fd3f39e738b5e39e"}, {}},
        // Recognition reads a "1" of some fonts as "l1": a digest of 31 is read as 32 but
        // holds a letter no digest has. A key of 32 read the same way, or one of a wider
        // alphabet, stays a token.
        {"a 31-character digest with a 1 read as l1", {"try 455e6060d909f98al1f36af33791e324"}, {}},
        {"a 31-character digest with 1l and an O for 0", {"echo e41e7b1947ee7df31018571c3c1laOcb"}, {}},
        {"a 32-character digest with a 1 read as l1", {"try 3f786850e387550fdab836ed7e6dc88l1"}, {0}},
        {"a 32-character key of a wider alphabet holding l1", {"try kT4qZ9wXl1mN8pR2sV6yB3cD7fG5hJ0a"}, {0}},
        // The words of a private-key marker are those of every key: a row that shares them
        // shares no secret.
        {"a labelled number under a private-key marker",
         {"-----BEGIN RSA PRIVATE KEY-----", "Key: 017150727924"},
         {0}},
        {"the labelled row under a token",
         {"Contact: fd03d942f25eba22bebf5e432a401e61c49db281", "Address: 184073645734"},
         {0}},
        {"the row under a wrapped token",
         {"it is 8ec52d7cc59f0986c2053a23ee6d41e31", "488dac2", "try 658255295902"},
         {0, 1}},
        {"a token wrapped over three rows",
         {"here it is eyJhbGciOiJjIUzI1 NiJ9.eyJtACuexF", "K928WuLdEVyKurc.oZHuZWvKwBTsmgiPE", "ykQCdMD"},
         {0, 1, 2}},
        {"a private-key marker cut at the row's end", {"$ echo -----BEGIN RSA PRIVATE KE"}, {0}},
        {"an address without its ending", {"$ export KEY=sam.ortiz21@northwind.", "10"}, {0}},
        {"an address with a mark read at its at sign", {"try sam.ortiz92(@northwind.io"}, {0}},
        {"a chat token with a zero for its o", {"x0xb-9662983733-c2e9HLI6WEfKUZ"}, {0}},
        {"a chat token with a stray first letter", {"Koxb-6484242473-eSjA4yK5PsejMM"}, {0}},
        {"a number with its last digit misread", {"it is 640-71-463!", "use (399) 607-927?"}, {0, 1}},
        {"a number with a letter read for its last digit", {"Hotline 399 607 927S"}, {0}},
        // Numbers grouped by thousands are no phone number cut short, neither alone nor
        // with a label read on after them.
        {"numbers grouped by thousands",
         {"Population 331 449 281", "Area 914 270 533 km2", "Households 127 544 730."},
         {}},
        {"an encoded key's body line",
         {"MIIEpAIBAAKCAQ/EA3Tz2mr7SZiA+MfQyuvBjM9xWeR/rTvB2kJfQm3Zx+8HcLqPn"},
         {0}},
        // Recognition reads a blank beside an address's "@": taken out where the address is
        // then whole, never to make a handle an address.
        {"an address read with a blank before its at sign", {"m.yamaguchi2 @brightwater-supplies.com"}, {0}},
        {"an address read with a blank after its at sign", {"s abernathy88@ quillpost.co.uk"}, {0}},
        {"a handle after a word", {"thanks @alice for the notes"}, {}},
        // A shell's prompt names a user and a host.
        {"prompts",
         {"ann@build-01:~/app$ git log", "[deploy@web-3 ~]$ whoami", "root@db-primary:/srv# ls"},
         {}},
        {"a prompt's user and host read apart", {"ann@build-01", "~/app$ whoami"}, {}},
        // Taking the blanks out of a sentence never makes it part of the value below it.
        {"a sentence with a house number above an address",
         {"see you at 42 main street today", "ann@example.org if plans change"},
         {1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(linesToRedact(linesOf(row.lines)), row.chosen) << row.name;
}

// Sparse recognition returns a row's pieces, and the dashes around a value, as lines of
// their own and in no reliable order: the pieces are read on along the page.
TEST(RedactionBoxes, LinesAreReadOnAlongThePage) {
    struct PageRow {
        const char* name;
        std::vector<RecognizedLine> lines;
        std::vector<size_t> chosen;
    };
    const std::vector<PageRow> rows = {
        {"a marker wrapped with dashes read between",
         {{"here it is", QRect(26, 671, 76, 14)},
          {"eonee", QRect(108, 678, 28, 3)},
          {"BEGIN RSA PRIV", QRect(137, 671, 150, 14)},
          {"——", QRect(103, 707, 28, 3)},
          {"ATE KEY.", QRect(26, 700, 77, 13)}},
         {2, 4}},
        {"a key read as two pieces of its row",
         {{"use sk-", QRect(10, 10, 60, 20)}, {"yTtnBZwaeciRYQWwyV", QRect(80, 10, 200, 20)}},
         {0, 1}},
        {"a code token's prefix read apart, with a blank for its underscore",
         {{"try ghp", QRect(138, 280, 32, 10)},
          {"A2MAdY 2dyjQ9vpB8RbfidrMegMFS2n6", QRect(180, 280, 199, 10)}},
         {1, 0}},
        {"a key's end on the row below, read after another bubble",
         {{"try ghp_Jsd5xL50Z7vjmk", QRect(94, 340, 264, 17)},
          {"it is", QRect(16, 403, 112, 27)},
          {"WnDfFU9SL7QRmE2", QRect(95, 369, 148, 16)}},
         {0, 2}},
        // Taking the blanks out of the rows of a log never runs them into a token below.
        {"the rows of a log above a token",
         {{"worker started job 1486", QRect(10, 10, 200, 20)},
          {"queue drained 9089", QRect(10, 40, 160, 20)},
          {"user signed in 322", QRect(10, 70, 150, 20)},
          {"ghp_C2XwmEwoCfQLiwDT9xtTxy7ZNBHpHt", QRect(10, 100, 380, 20)}},
         {3}},
        // A capitalised label read as a piece of its own is no part of the value beside it.
        {"a digest beside its label",
         {{"Token", QRect(10, 10, 50, 20)}, {"20fee27918af49998a0eb680b57a06", QRect(70, 10, 300, 20)}},
         {}},
        {"a token beside its label",
         {{"Token", QRect(10, 10, 50, 20)}, {"3f786850e387550fdab836ed7e6dc881de23", QRect(70, 10, 330, 20)}},
         {1}},
        // What wraps is a value that may go on (a token, not a date or a number), from the
        // end of a full row to the start of the row below.
        {"a number at the right end of its row above a date",
         {{"Social security", QRect(22, 186, 100, 14)},
          {"582-66-5694", QRect(289, 186, 79, 14)},
          {"Joined", QRect(22, 210, 45, 14)},
          {"2027-10-13", QRect(72, 210, 70, 14)}},
         {1}},
        {"the last row of a wrapped token above a date",
         {{"$ export DEPLOY_TOKEN=ecibe4da77cObbaa8604", QRect(16, 102, 352, 13)},
          {"334818d195dba9947a0a", QRect(17, 126, 166, 11)},
          {"Last run:", QRect(17, 150, 71, 11)},
          {"22/10/2027", QRect(100, 150, 83, 11)},
          {"Status:", QRect(16, 174, 56, 11)},
          {"200 OK in 46 ms", QRect(84, 174, 124, 11)}},
         {0, 1}},
        {"a token followed on its row by a button, above a side menu and a date",
         {{"Deploy token", QRect(261, 157, 99, 16)},
          {"ghp_obJcacaCdMbM2SECmU95yA37uonGNK", QRect(276, 183, 348, 16)},
          {"Copy", QRect(981, 184, 39, 15)},
          {"Users", QRect(24, 210, 44, 12)},
          {"Updated 21/05/2023", QRect(277, 209, 155, 16)}},
         {1}},
        {"a card number above the clock of a log row",
         {{"ghp_C2XwmEwoCfQLiwDT9xtTxy7ZNBHpHt", QRect(119, 990, 433, 16)},
          {"08", QRect(33, 1015, 17, 13)},
          {"59", QRect(62, 1015, 17, 13)},
          {"22", QRect(91, 1015, 17, 13)},
          {"charged card 4859 1614 9572 9371", QRect(120, 1015, 306, 16)},
          {"08", QRect(33, 1037, 17, 13)},
          {"59", QRect(62, 1037, 17, 13)},
          {"31", QRect(91, 1037, 17, 13)},
          {"worker started job 2234", QRect(118, 1037, 221, 16)}},
         {0, 4}},
        // A panel narrower than the rows around it wraps its value short of them.
        {"a web token wrapped in a narrow panel",
         {{"Sessions are signed with the key of the current release", QRect(20, 100, 500, 16)},
          {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIx", QRect(20, 125, 330, 16)},
          {"MjM0NTY3ODkwIn0.dozjg", QRect(20, 150, 200, 16)},
          {"Updated 21/05/2023", QRect(20, 175, 150, 16)}},
         {1, 2}},
        // A key shown masked is read with a run of round letters for its bullets; a vendor's
        // fixed words ("proj") are shared with every key and show nothing of one.
        {"masked keys below a key",
         {{"Key: sk-proj-Ab3dE5fG7hJ9kL2mN4pQ6rS8tUv", QRect(10, 10, 400, 20)},
          {"STRIPE_KEY=sk-proj-eeceeseeeeee4f9Q", QRect(10, 70, 350, 20)},
          {"AKIAceecccceeceeeePShG", QRect(10, 130, 250, 20)}},
         {0}},
        // The prompt under the short last row of a token wrapped in a terminal.
        {"a prompt under a wrapped token",
         {{"deploy@web-3:~$ gh auth login --with-token ghp", QRect(16, 472, 358, 12)},
          {"_xF6pzdLhept JTUWZKHD3sFy4qwz7G5", QRect(16, 495, 241, 11)},
          {"deploy@web-3:~$ whoami", QRect(16, 516, 171, 12)},
          {"ann", QRect(17, 541, 22, 7)}},
         {1, 0}},
        // A digest wrapped after a prompt, with a letter of it read apart.
        {"a digest wrapped after a prompt with a letter read apart",
         {{"ann@build-01:~/app$ export DIGEST=34a81", QRect(17, 365, 350, 15)},
          {"725e2fa002cca929ae5 f F49e5038b42b89F48d7", QRect(17, 391, 350, 13)},
          {"63d04a4fab152d45ad8d", QRect(17, 417, 180, 13)},
          {"ann@build-01:~/app$ ls", QRect(17, 443, 200, 15)}},
         {1, 0, 2}},
        // A webhook whose first letters end a prompt's full row: they are its start, no label.
        {"a webhook wrapped after a prompt",
         {{"root@db-primary:/srv# curl -d @msg.json ht", QRect(18, 438, 351, 14)},
          {"tps://hooks.slack.com/services/TZXZ3SPVY/B", QRect(17, 462, 352, 14)},
          {"UXKW4V2Riukj 24eebA", QRect(17, 486, 150, 14)},
          {"ok", QRect(17, 510, 15, 12)}},
         {1, 0, 2}},
        // A name read as one tall line with the rule below it lies on the key's row; the dash
        // read after it is no part of the key.
        {"a name read with a dash beside a key",
         {{"ghp_7VDxuVE28JWP3R3deZTCvdBRdhhxrgx9", QRect(183, 153, 305, 13)},
          {"4Ms7", QRect(183, 175, 36, 10)},
          {"Deploy bot -", QRect(41, 153, 119, 39)}},
         {0, 1}},
        {"a row far below is not the next",
         {{"Card 4111 1111", QRect(10, 10, 200, 20)},
          {"Note", QRect(10, 40, 60, 20)},
          {"1111 1111", QRect(10, 200, 200, 20)}},
         {}},
    };
    for (const PageRow& row : rows)
        EXPECT_EQ(linesToRedact(row.lines), row.chosen) << row.name;
}

// A value wraps at the end of its table cell or column, though its screen row goes on
// to the right: the rest, read as a line of its own below in the same column, is hidden;
// the cells beside it are not.
TEST(RedactionBoxes, ValuesWrapInsideTheirCell) {
    struct CellRow {
        const char* name;
        std::vector<RecognizedLine> lines;
        std::vector<size_t> chosen;
    };
    const std::vector<CellRow> rows = {
        {"a key wrapped in a table cell beside dates",
         {{"Model access", QRect(40, 100, 95, 14)},
          {"sk-proj-Ab3dE5fG7hJ9kL2mN4pQ6rS8t", QRect(194, 100, 330, 14)},
          {"2024-03-12", QRect(570, 100, 80, 11)},
          {"2 hours ago", QRect(690, 100, 85, 14)},
          {"Active", QRect(850, 100, 48, 14)},
          {"xY4zA6bC", QRect(194, 124, 80, 14)},
          {"Deploy bot", QRect(40, 160, 80, 14)},
          {"Never", QRect(690, 160, 45, 14)}},
         {1, 5}},
        {"a webhook wrapped in a column beside a side panel",
         {{"Incoming webhook", QRect(40, 170, 130, 14)},
          {"https://hooks.slack.com/services/T8KD2JQ4M/B5N7X2P9", QRect(40, 200, 480, 14)},
          {"Last used", QRect(600, 200, 70, 14)},
          {"QWaZ3k", QRect(40, 224, 60, 14)},
          {"2 hours ago", QRect(600, 224, 90, 14)},
          {"Shown once, copy it now", QRect(40, 248, 190, 14)}},
         {1, 3}},
        // The time beside a bubble read into the line past a wide blank.
        {"a webhook wrapped in a bubble with the time read into its line",
         {{"https://hooks.slack.com/services/T6E  21:13", QRect(27, 649, 301, 14)},
          {"K7KTJ3/BWUKQDPV3", QRect(27, 675, 152, 14)},
          {"cc s.abernathy56@quillpost.co.uk too", QRect(81, 718, 249, 15)}},
         {0, 2, 1}},
        // A side menu item on the row below an address is no part of it (its label above
        // is, as the label's last word runs into it).
        {"an address ending its row beside a side menu",
         {{"Support inbox", QRect(276, 170, 110, 16)},
          {"Billing", QRect(24, 196, 50, 13)},
          {"support@northwind.io", QRect(276, 196, 170, 16)},
          {"Settings", QRect(24, 222, 60, 13)}},
         {2, 0}},
    };
    for (const CellRow& row : rows)
        EXPECT_EQ(linesToRedact(row.lines), row.chosen) << row.name;

    // The date cell beside a key is not hidden with it.
    const std::vector<RecognizedLine> table = rows[0].lines;
    QRegion hidden;
    for (const PixelationBox& box : redactionBoxes(table, QSize(1000, 400)))
        hidden += box.rect;
    EXPECT_FALSE(hidden.intersects(table[2].box)) << "the date beside a key";
    EXPECT_TRUE(QRegion(table[5].box).subtracted(hidden).isEmpty()) << "the key's rest";
}

// A phone number that a bubble wraps at one of its blanks is read on to the next row of
// the bubble, and both parts are hidden; only a number's own groups join that way.
TEST(RedactionBoxes, PhoneNumbersWrappedAtABlank) {
    struct PhoneRow {
        const char* name;
        QStringList lines;
        std::vector<size_t> chosen;
    };
    const std::vector<PhoneRow> rows = {
        {"after the area code", {"Hi! My new number is (503)", "555-0163, the old one is gone"}, {0, 1}},
        {"before the last group", {"Office is (415) 555", "0134 after nine"}, {0, 1}},
        {"after the country code and area code", {"or my cell +1 415", "555 0134 any time"}, {0, 1}},
        {"numbers that make no phone number", {"Room 415 on level", "5 is ours"}, {}},
    };
    for (const PhoneRow& row : rows)
        EXPECT_EQ(linesToRedact(linesOf(row.lines)), row.chosen) << row.name;
    // Not from a row that goes on in its cell, nor on to a row that starts elsewhere.
    const std::vector<RecognizedLine> goesOn = {{"Office is (415) 555", QRect(10, 10, 150, 20)},
                                                {"ext", QRect(165, 10, 30, 20)},
                                                {"0134 after nine", QRect(10, 40, 150, 20)}};
    EXPECT_EQ(linesToRedact(goesOn), std::vector<size_t>{}) << "a row that goes on";
    const std::vector<RecognizedLine> elsewhere = {{"Office is (415) 555", QRect(100, 10, 150, 20)},
                                                   {"0134 after nine", QRect(10, 40, 150, 20)}};
    EXPECT_EQ(linesToRedact(elsewhere), std::vector<size_t>{}) << "a row below that starts elsewhere";
}

// When recognition reads nothing of the rest of a value cut at a row's end, the start
// of the row below is hidden.
TEST(RedactionBoxes, RestOfAValueCutAtARowsEnd) {
    struct TailRow {
        const char* name;
        std::vector<RecognizedLine> lines;
        QRect rest; // the ink of the rest, in the row below
        bool hidden;
    };
    std::vector<TailRow> rows = {
        {"a private-key marker",
         {{"$ curl -H", QRect(16, 515, 91, 14)},
          {"ececce", QRect(120, 522, 46, 3)},
          {"BEGIN RSA PRIVATE KE", QRect(170, 516, 202, 13)},
          {"ececce", QRect(28, 551, 46, 3)},
          {"$ ls", QRect(16, 573, 40, 17)}},
         QRect(16, 545, 10, 12),
         true},
        {"a token ending a full row",
         {{"$ ls -la /home/ann/projects/phone", QRect(16, 197, 352, 14)},
          {"export KEY=xoxb-6163036086 -cbX4kRrUjTcKo", QRect(33, 221, 335, 14)},
          {"$ cd", QRect(33, 270, 40, 11)}},
         QRect(17, 246, 7, 10),
         true},
        {"a token ending a short row",
         {{"$ ls -la /home/ann/projects/phone/screenshots", QRect(16, 197, 452, 14)},
          {"export KEY=xoxb-6163036086 -cbX4kRrUjTcKo", QRect(33, 221, 335, 14)},
          {"$ cd", QRect(33, 270, 40, 11)}},
         QRect(17, 246, 7, 10),
         false},
        {"an address", {{"Mail: ann@example.org", QRect(16, 221, 335, 14)}}, QRect(17, 246, 7, 10), false},
        // Recognition's box of a last digit it misread ends short of the digit's ink.
        {"a number with its last digit misread",
         {{"it is 640-71-463!", QRect(138, 340, 77, 8)}},
         QRect(208, 340, 12, 9),
         true},
        // Thin small text whose wrapped row recognition did not read at all: the rest may
        // run as far as the row above.
        {"a long token whose wrapped row was not read",
         {{"$ ls", QRect(16, 80, 30, 10)},
          {"$ export DIGEST=3f786850e387550fdab836ed7e6dc881", QRect(16, 100, 352, 10)},
          {"$ whoami", QRect(16, 140, 70, 10)}},
         QRect(16, 117, 300, 10),
         true},
        {"a key ending its row above a row that was read",
         {{"Access key", QRect(16, 120, 66, 13)},
          {"sk-uUPQWTXV8Z4DeNSGKYUBZXEhc4f9Qa77Lm", QRect(40, 142, 330, 13)},
          {"Rotates every ninety days, next in March", QRect(17, 164, 250, 13)},
          {"Access key", QRect(16, 197, 66, 13)}},
         QRect(17, 164, 40, 13),
         false},
    };
    // A side menu is another column: it neither stands for the row below a token that
    // wraps beside it nor is hidden with the token's rest.
    const std::vector<RecognizedLine> besideAMenu = {
        {"Deploy token", QRect(276, 157, 99, 16)},
        {"ghp_obJcacaCdMbM2SECmU95yA37uonGNKxQ", QRect(276, 183, 700, 16)},
        {"Dashboard", QRect(24, 157, 81, 13)},
        {"Users", QRect(24, 210, 44, 12)},
        {"Secrets", QRect(24, 262, 56, 12)},
        {"Updated 21/05/2023", QRect(277, 235, 155, 16)}};
    rows.push_back(
        {"a token ending a full row beside a side menu", besideAMenu, QRect(277, 209, 40, 16), true});
    rows.push_back({"the side menu beside a wrapped token", besideAMenu, QRect(24, 210, 44, 12), false});
    for (const TailRow& row : rows) {
        QRegion hidden;
        for (const PixelationBox& box : redactionBoxes(row.lines, QSize(500, 800)))
            hidden += box.rect;
        EXPECT_EQ(QRegion(row.rest).subtracted(hidden).isEmpty(), row.hidden) << row.name;
    }
}

TEST(RedactionBoxes, BoxHasAMarginWholePixelsAndCellsAsTallAsTheLine) {
    struct BoxRow {
        const char* name;
        QRect line;
        QRect box;
        double cell;
    };
    const QSize image(1000, 800);
    const std::vector<BoxRow> rows = {
        {"15 % above and below, half the height at the sides", QRect(100, 50, 200, 20),
         QRect(90, 47, 220, 26), 20},
        {"at least 3 pixels", QRect(100, 50, 200, 10), QRect(95, 47, 210, 16), 10},
        {"fractions rounded outward", QRect(100, 50, 200, 15), QRect(92, 47, 216, 21), 15},
        {"wide box: a thirtieth of its width", QRect(0, 300, 1000, 20), QRect(0, 297, 1000, 26), 1000 / 30.0},
        {"small line: 8-pixel cells", QRect(10, 10, 40, 4), QRect(7, 7, 46, 10), 8},
        {"clamped at the corner", QRect(990, 790, 10, 10), QRect(985, 787, 15, 13), 10},
        {"outside the image", QRect(1100, 900, 20, 10), QRect(), 10},
    };
    for (const BoxRow& row : rows) {
        const PixelationBox box = redactionBox(row.line, image);
        EXPECT_EQ(box.rect, row.box) << row.name;
        EXPECT_DOUBLE_EQ(box.cellSize, row.cell) << row.name;
    }
}

TEST(RedactionBoxes, BoxesFollowTheLinesWithoutRepeatsOrEmptyBoxes) {
    std::vector<RecognizedLine> lines = {
        {"ann@example.org", QRect(10, 10, 300, 20)},
        {"bob@example.org", QRect(10, 10, 300, 20)},  // the same box again
        {"Visit example", QRect(10, 100, 300, 20)},   // a shared word
        {"eve@example.org", QRect(900, 900, 50, 20)}, // outside the picture
    };
    const std::vector<PixelationBox> boxes = redactionBoxes(lines, QSize(400, 400));
    ASSERT_EQ(boxes.size(), size_t(2));
    EXPECT_EQ(boxes[0].rect, QRect(0, 7, 320, 26));
    EXPECT_EQ(boxes[1].rect, QRect(0, 97, 320, 26));
}

// The items hidden, each counted once: two values side by side on one row are two, one
// value matched by two rules or found by two readings is one.
TEST(RedactionBoxes, ItemsAreCountedOnceEach) {
    const QSize image(600, 400);
    const RecognizedLine twoOnARow{"ann@example.org   (415) 555-0134", QRect(10, 10, 400, 20)};
    const RecognizedLine jwt{
        "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5Nd8Hh0y5nT7qZ",
        QRect(10, 60, 580, 20)};
    const RecognizedLine card{"Card 4111 1111 1111 1111", QRect(10, 110, 300, 20)};
    struct CountRow {
        const char* name;
        std::vector<std::vector<RecognizedLine>> readings;
        int items;
    };
    const std::vector<CountRow> rows = {
        {"two values on one row", {{twoOnARow}}, 2},
        {"the same row read twice", {{twoOnARow}, {twoOnARow}}, 2},
        {"the row read as one line and as two pieces",
         {{twoOnARow},
          {{"ann@example.org", QRect(10, 10, 190, 20)}, {"(415) 555-0134", QRect(240, 10, 170, 20)}}},
         2},
        {"a token that two rules match", {{jwt}}, 1},
        {"three lines, three items", {{twoOnARow, card}, {card}}, 3},
    };
    for (const CountRow& row : rows) {
        RedactionFindings found;
        for (const std::vector<RecognizedLine>& reading : row.readings)
            found.add(findRedactions(reading, image));
        EXPECT_EQ(found.itemCount(image), row.items) << row.name;
    }
}

} // namespace
