/*
 * Finds the parts of a text that match a fixed table of patterns. sensitiveMatchRanges runs each
 * compiled pattern over the whole text and passes every hit through acceptsPiece, which applies a
 * further test to two of the rules. The other two query functions rest on those ranges: one cuts
 * out the pieces, the other asks whether there are any.
 */
#include "tools/redaction/SensitiveText.h"

#include <QRegularExpression>

namespace {

// Zero-based places in sensitivePatterns(): eleven entries come before the card-like run. An entry
// inserted ahead of them shifts both, and acceptsPiece would then test the wrong rules.
enum : int { CARD_DIGITS = 11, LONG_TOKEN = 12 };

QRegularExpression compiled(const SensitivePattern& pattern) {
    // With Unicode properties on, \d also matches decimal digits of other scripts, not just 0 to
    // 9.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (pattern.caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(pattern.pattern, options);
    expression.optimize();
    return expression;
}

// Compiled once per thread: a QRegularExpression may not be shared between threads that
// match at the same time before its first match has compiled it.
const std::vector<QRegularExpression>& compiledPatterns() {
    thread_local const std::vector<QRegularExpression> expressions = [] {
        std::vector<QRegularExpression> all;
        for (const SensitivePattern& pattern : sensitivePatterns())
            all.push_back(compiled(pattern));
        return all;
    }();
    return expressions;
}

bool acceptsPiece(int pattern, QStringView piece) {
    if (pattern == CARD_DIGITS) {
        qsizetype digits = 0;
        // Separators are not counted: "4111 1111 1111 1111" is 19 characters long but has 16
        // digits, so it passes.
        for (QChar c : piece)
            if (c.isDigit()) ++digits;
        return digits >= 13 && digits <= 19;
    }
    // The pattern alone would also take 32 letters or 32 digits in a row; asking for one of each
    // drops long plain words and pure numbers.
    if (pattern == LONG_TOKEN) {
        bool letter = false, digit = false;
        for (QChar c : piece) {
            letter = letter || c.isLetter();
            digit = digit || c.isDigit();
        }
        return letter && digit;
    }
    return true;
}

} // namespace

const std::vector<SensitivePattern>& sensitivePatterns() {
    static const std::vector<SensitivePattern> patterns = {
        {"e-mail address", QStringLiteral(R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})"), true},
        {"IPv4 address", QStringLiteral(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)"), true},
        {"AI service secret key", QStringLiteral(R"(sk-[A-Za-z0-9_-]{8,})"), true},
        {"cloud access-key ID", QStringLiteral(R"(AKIA[0-9A-Z]{16})"), true},
        {"code-hosting token", QStringLiteral(R"(gh[pousr]_[A-Za-z0-9_]{20,})"), true},
        {"workplace-chat token", QStringLiteral(R"(xox[baprs]-[A-Za-z0-9-]{8,})"), true},
        {"social-security number", QStringLiteral(R"(\b\d{3}-\d{2}-\d{4}\b)"), true},
        {"phone number", QStringLiteral(R"(\b(?:\+?1[-. ]?)?\(?\d{3}\)?[-. ]\d{3}[-. ]\d{4}\b)"), true},
        {"JSON Web Token", QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)"), true},
        {"private-key marker", QStringLiteral(R"(BEGIN (?:RSA |EC |OPENSSH )?PRIVATE KEY)"), true},
        {"chat webhook address", QStringLiteral(R"(https?://hooks\.slack\.com/\S+)"), true},
        {"card-like digit run", QStringLiteral(R"(\b(?:\d[ \-]?){13,19}\b)"), false},
        {"long token", QStringLiteral(R"(\b[A-Za-z0-9_\-]{32,}\b)"), false},
    };
    return patterns;
}

std::vector<SensitiveMatch> sensitiveMatchRanges(const QString& text) {
    std::vector<SensitiveMatch> matches;
    if (text.isEmpty()) return matches;
    const std::vector<QRegularExpression>& expressions = compiledPatterns();
    for (int pattern = 0; pattern < int(expressions.size()); ++pattern) {
        QRegularExpressionMatchIterator it = expressions[size_t(pattern)].globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // An empty range would make isSensitiveText true with nothing found. The present
            // patterns all need at least one character, so this matters for new ones.
            if (match.capturedLength() == 0) continue;
            if (!acceptsPiece(pattern, match.capturedView())) continue;
            matches.push_back({match.capturedStart(), match.capturedLength(), pattern});
        }
    }
    return matches;
}

QStringList sensitiveMatches(const QString& text) {
    QStringList pieces;
    for (const SensitiveMatch& match : sensitiveMatchRanges(text))
        pieces.append(text.mid(match.start, match.length));
    return pieces;
}

bool isSensitiveText(const QString& text) {
    // Runs every rule to the end, even when the first one has already matched.
    return !sensitiveMatchRanges(text).empty();
}
