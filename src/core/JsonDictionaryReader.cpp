#include "core/JsonDictionaryReader.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

JsonDictionaryReader::JsonDictionaryReader(QStringView text, Text kind)
    : at_(text.data())
    , end_(text.data() + text.size())
    , kind_(kind) {}

bool JsonDictionaryReader::isDictionary(QStringView text) {
    JsonDictionaryReader reader(text);
    reader.skipSpace();
    if (!reader.at('{') || !reader.skipValue()) return false;
    reader.skipSpace();
    return reader.at_ == reader.end_;
}

bool JsonDictionaryReader::isJson(QStringView text) {
    JsonDictionaryReader reader(text);
    reader.skipSpace();
    if (!reader.skipValue()) return false;
    reader.skipSpace();
    return reader.at_ == reader.end_;
}

bool JsonDictionaryReader::nextText(QString& key, QString& value) {
    if (!begun_) {
        begun_ = true;
        skipSpace();
        // A brace damaged into something else still opens the first entry.
        if (at('{') || (end_ - at_ >= 2 && at_[1] == QLatin1Char('"'))) ++at_;
    }
    // Each turn hands on an entry, passes over one, or takes up again further on: the
    // reader only ever moves forward.
    while (at_ != end_) {
        const QChar* start = at_;
        switch (readEntry(key, value)) {
        case Entry::text:
            return true;
        case Entry::other:
            break;
        case Entry::broken:
            takeUpAfter(start);
            break;
        }
    }
    return false;
}

JsonDictionaryReader::Entry JsonDictionaryReader::readEntry(QString& key, QString& value) {
    skipSpace();
    if (at_ == end_) return Entry::other;
    if (at('}')) {
        // The end, unless more than white space follows: then a brace was damaged.
        ++at_;
        skipSpace();
        return at_ == end_ ? Entry::other : Entry::broken;
    }
    if (!at('"')) return Entry::broken;
    key.clear();
    if (!readString(&key)) return Entry::broken;
    skipSpace();
    if (!at(':')) return Entry::broken;
    ++at_;
    skipSpace();
    bool isText = false;
    if (at('"')) {
        value.clear();
        isText = readString(&value);
        if (!isText) return Entry::broken;
    } else if (kind_ == Text::damaged || at_ < brokenUntil_ || !skipValue()) {
        brokenUntil_ = std::max(brokenUntil_, at_);
        return Entry::broken;
    }
    skipSpace();
    if (at(',')) {
        ++at_;
    } else if (at_ != end_ && !at('}')) {
        // Read whole only when followed by what may follow an entry.
        if (!isText) brokenUntil_ = std::max(brokenUntil_, at_);
        return Entry::broken;
    }
    return isText ? Entry::text : Entry::other;
}

// Moves to the next quotation mark after `from` that may begin an entry: one whose
// nearest character before it other than white space is a comma or a brace, or a
// quotation mark (a comma lost: no text holds one unescaped, so the mark before ends a
// text or a key).
void JsonDictionaryReader::takeUpAfter(const QChar* from) {
    QChar last = from < end_ ? *from : QChar();
    for (const QChar* p = from + 1; p < end_; ++p) {
        if (*p == QLatin1Char('"') && (last == QLatin1Char(',') || last == QLatin1Char('{') ||
                                       last == QLatin1Char('}') || last == QLatin1Char('"'))) {
            at_ = p;
            return;
        }
        if (!isSpace(*p)) last = *p;
    }
    at_ = end_;
}

bool JsonDictionaryReader::at(char c) const {
    return at_ != end_ && *at_ == QLatin1Char(c);
}

void JsonDictionaryReader::skipSpace() {
    while (at_ != end_ && isSpace(*at_))
        ++at_;
}

bool JsonDictionaryReader::skipWord(QLatin1String word) {
    if (end_ - at_ < word.size() || QStringView(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
}

bool JsonDictionaryReader::skipDigits() {
    const QChar* start = at_;
    while (at_ != end_ && *at_ >= QLatin1Char('0') && *at_ <= QLatin1Char('9'))
        ++at_;
    return at_ != start;
}

bool JsonDictionaryReader::skipNumber() {
    if (at('-')) ++at_;
    if (at('0'))
        ++at_;
    else if (!skipDigits())
        return false;
    if (at('.')) {
        ++at_;
        if (!skipDigits()) return false;
    }
    if (at('e') || at('E')) {
        ++at_;
        if (at('+') || at('-')) ++at_;
        if (!skipDigits()) return false;
    }
    return true;
}

// A string at `at_`, decoded into `out` when given. Runs without an escape are copied
// whole. Stops at the closing quotation mark, or fails at a control character, a broken
// escape or the end of the text, never past the first quotation mark not escaped.
bool JsonDictionaryReader::readString(QString* out) {
    ++at_; // '"'
    for (;;) {
        const QChar* run = at_;
        while (at_ != end_ && *at_ != QLatin1Char('"') && *at_ != QLatin1Char('\\') && at_->unicode() >= 0x20)
            ++at_;
        if (out) out->append(run, at_ - run);
        if (at_ == end_ || at_->unicode() < 0x20) return false;
        if (*at_++ == QLatin1Char('"')) return true;
        if (at_ == end_) return false;
        const char16_t escape = at_->unicode();
        ++at_;
        char16_t decoded = 0;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            decoded = escape;
            break;
        case 'b':
            decoded = '\b';
            break;
        case 'f':
            decoded = '\f';
            break;
        case 'n':
            decoded = '\n';
            break;
        case 'r':
            decoded = '\r';
            break;
        case 't':
            decoded = '\t';
            break;
        case 'u': {
            const auto unit = [this]() -> int {
                if (end_ - at_ < 4) return -1;
                int value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(at_[i]);
                    if (digit < 0) return -1;
                    value = value * 16 + digit;
                }
                at_ += 4;
                return value;
            };
            const int first = unit();
            if (first < 0) return false;
            if (!QChar::isSurrogate(char32_t(first))) {
                decoded = char16_t(first);
                break;
            }
            // A character beyond the first plane comes as two escapes, high then low;
            // either half alone names no character.
            if (QChar::isHighSurrogate(char32_t(first)) && end_ - at_ >= 6 && at_[0] == QLatin1Char('\\') &&
                at_[1] == QLatin1Char('u')) {
                const QChar* second = at_;
                at_ += 2;
                const int low = unit();
                if (low >= 0 && QChar::isLowSurrogate(char32_t(low))) {
                    const QChar pair[2] = {QChar(char16_t(first)), QChar(char16_t(low))};
                    if (out) out->append(pair, 2);
                    continue;
                }
                at_ = second; // read again on its own
            }
            decoded = char16_t(QChar::ReplacementCharacter);
            break;
        }
        default:
            return false;
        }
        if (out) out->append(QChar(decoded));
    }
}

bool JsonDictionaryReader::readKeyAndColon() {
    skipSpace();
    if (!at('"') || !readString(nullptr)) return false;
    skipSpace();
    if (!at(':')) return false;
    ++at_;
    return true;
}

// Passes over one value. Containers are followed on a stack of their closing characters,
// not by calling itself, so that deep nesting costs no thread's stack.
bool JsonDictionaryReader::skipValue() {
    QVarLengthArray<char, 64> open;
    for (;;) {
        // A value: each turn takes at least one character, or fails.
        skipSpace();
        if (at_ == end_) return false;
        if (at('"')) {
            if (!readString(nullptr)) return false;
        } else if (at('{') || at('[')) {
            if (open.size() == DEEPEST) return false;
            const bool dictionary = at('{');
            open.push_back(dictionary ? '}' : ']');
            ++at_;
            skipSpace();
            if (at(open.back())) {
                ++at_;
                open.pop_back();
            } else {
                if (dictionary && !readKeyAndColon()) return false;
                continue;
            }
        } else if (at('t')) {
            if (!skipWord(QLatin1String("true"))) return false;
        } else if (at('f')) {
            if (!skipWord(QLatin1String("false"))) return false;
        } else if (at('n')) {
            if (!skipWord(QLatin1String("null"))) return false;
        } else if (!skipNumber()) {
            return false;
        }
        // After a value: containers closed, each taking a character, then a comma.
        for (;;) {
            if (open.isEmpty()) return true;
            skipSpace();
            if (at(open.back())) {
                ++at_;
                open.pop_back();
                continue;
            }
            if (!at(',')) return false;
            ++at_;
            if (open.back() == '}' && !readKeyAndColon()) return false;
            break;
        }
    }
}
