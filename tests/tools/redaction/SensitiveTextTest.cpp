#include "tools/redaction/SensitiveText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(SensitiveText, EveryPatternCompiles) {
    for (const SensitivePattern& pattern : sensitivePatterns()) {
        const QRegularExpression expression(pattern.pattern, QRegularExpression::UseUnicodePropertiesOption);
        EXPECT_TRUE(expression.isValid()) << pattern.name << ": " << expression.errorString().toStdString();
    }
    EXPECT_EQ(sensitivePatterns().size(), size_t(13));
}

const QString JWT = QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
                                   "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIn0."
                                   "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c");

struct Row {
    const char* name;
    QString text;
    QStringList pieces;
};

TEST(SensitiveText, RulesFindTheirPiecesInRuleOrder) {
    const std::vector<Row> rows = {
        {"empty", "", {}},
        {"plain words", "Wi-Fi Office 5G connected", {}},
        {"lower-case e-mail", "write to jane.doe+work@example.co.uk today", {"jane.doe+work@example.co.uk"}},
        {"upper-case e-mail", "JANE@EXAMPLE.COM", {"JANE@EXAMPLE.COM"}},
        {"IPv4 with a group over 255", "host 192.168.300.1 up", {"192.168.300.1"}},
        {"version with three dots is an address", "1.2.3.4", {"1.2.3.4"}},
        {"AI key", "key sk-proj_AbC12345xyz", {"sk-proj_AbC12345xyz"}},
        {"AI key too short", "sk-abc1234", {}},
        {"cloud key inside a longer run", "XAKIAIOSFODNN7EXAMPLEX", {"AKIAIOSFODNN7EXAMPLE"}},
        {"code-hosting token", "ghp_0123456789abcdefABCDEF", {"ghp_0123456789abcdefABCDEF"}},
        {"code-hosting other type letters", "gho_aaaaaaaaaaaaaaaaaaaa1 ghr_bbbbbbbbbbbbbbbbbbbb2",
         {"gho_aaaaaaaaaaaaaaaaaaaa1", "ghr_bbbbbbbbbbbbbbbbbbbb2"}},
        {"code-hosting token too short", "ghp_0123456789abcdef", {}},
        {"chat token", "xoxb-1234-5678-abcdEFGH", {"xoxb-1234-5678-abcdEFGH"}},
        {"chat token wrong type letter", "xoxq-1234-5678-abcdEFGH", {}},
        {"social-security number", "SSN 078-05-1120", {"078-05-1120"}},
        // No word boundary stands before "(" or "+": the piece starts at the first digit.
        {"phone with parentheses", "call (555) 123-4567", {"555) 123-4567"}},
        {"phone with plus one and dots", "+1.555.123.4567", {"1.555.123.4567"}},
        {"private-key markers", "-----BEGIN RSA PRIVATE KEY----- begin openssh private key",
         {"BEGIN RSA PRIVATE KEY", "begin openssh private key"}},
        {"plain private-key marker", "BEGIN PRIVATE KEY", {"BEGIN PRIVATE KEY"}},
        {"webhook", "url https://hooks.slack.com/services/T000/B000/XXXX end",
         {"https://hooks.slack.com/services/T000/B000/XXXX"}},
        {"webhook host dots are literal", "https://hooksxslack.com/services/T000", {}},
        // A blank before a following word ends the run, and belongs to it.
        {"card with blanks", "card 4111 1111 1111 1111 exp", {"4111 1111 1111 1111 "}},
        {"card with hyphens", "4111-1111-1111-1111", {"4111-1111-1111-1111"}},
        {"twelve digits are nothing", "order 123456789012", {}},
        {"forty hex characters", "commit 3f786850e387550fdab836ed7e6dc881de23001b",
         {"3f786850e387550fdab836ed7e6dc881de23001b"}},
        {"forty letters are nothing", "abcdefghijabcdefghijabcdefghijabcdefghij", {}},
        {"thirty-one characters are nothing", "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d", {}},
        // The token from its own rule, then each long part again from the long-token rule.
        {"JSON Web Token twice",
         JWT,
         {JWT, "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9", "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIn0",
          "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c"}},
        {"a piece twice in text order", "a@b.io and a@b.io", {"a@b.io", "a@b.io"}},
        {"rule order, not text order", "4111 1111 1111 1111 x@y.org", {"x@y.org", "4111 1111 1111 1111 "}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sensitiveMatches(row.text), row.pieces) << row.name;
        EXPECT_EQ(isSensitiveText(row.text), !row.pieces.isEmpty()) << row.name;
    }
}

TEST(SensitiveText, RangesPointAtThePieces) {
    const QString text = QStringLiteral("ü mail: ann@example.org");
    const std::vector<SensitiveMatch> ranges = sensitiveMatchRanges(text);
    ASSERT_EQ(ranges.size(), size_t(1));
    EXPECT_EQ(text.mid(ranges[0].start, ranges[0].length), "ann@example.org");
    EXPECT_EQ(ranges[0].pattern, 0);
}

} // namespace
