#pragma once
// Which pieces of a text are sensitive data that should not be shared in a screenshot:
// personal data, service credentials and long random-looking tokens. Pure; any thread.
#include <QString>
#include <QStringList>

#include <vector>

// One rule's pattern, as QRegularExpression takes it (Unicode properties always on).
struct SensitivePattern {
    const char* name;
    QString pattern;
    bool caseInsensitive;
};

// Every pattern in the order the rules run them: the eleven of the first pass, then the
// card-like digit runs, then the long tokens.
const std::vector<SensitivePattern>& sensitivePatterns();

// One matched piece: a range of the text's UTF-16 code units.
struct SensitiveMatch {
    qsizetype start = 0;
    qsizetype length = 0;
    int pattern = 0; // index into sensitivePatterns()
};

// Every match of every rule, in rule order and, within a rule, left to right. Duplicates
// and overlapping pieces all stay.
std::vector<SensitiveMatch> sensitiveMatchRanges(const QString& text);

// The matched pieces themselves, in the same order.
QStringList sensitiveMatches(const QString& text);
bool isSensitiveText(const QString& text);
