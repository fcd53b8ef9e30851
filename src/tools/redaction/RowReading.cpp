#include "tools/redaction/RowReading.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <optional>

namespace redaction {

bool isTokenCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u'/' || c == u'+' || c == u'=';
}

namespace {

// Recognition breaks a long token into at most this many pieces on one line.
constexpr int MAX_TOKEN_PIECES = 4;

// The positions of the single blanks between two token characters.
// The blank after a command's short option ("-H 3021…", "-o file") parts the option from its
// value.
bool followsOption(const QString& t, qsizetype blank) {
    static const QRegularExpression option(QStringLiteral("(?:^| )--?[A-Za-z]{1,2}$"));
    return option.match(QStringView(t).left(blank)).hasMatch();
}

// Recognition also reads a blank beside an address's "@" ("m.yamaguchi2 @bright…",
// "s.abernathy88@ quill…"); taken out, such a blank counts only where an address is then
// read whole (see takesAtBlank()).
std::vector<qsizetype> strayBlanks(const QString& t) {
    std::vector<qsizetype> blanks;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (t[i] != u' ' || followsOption(t, i)) continue;
        const QChar a = t[i - 1], b = t[i + 1];
        const bool tokens = isTokenCharacter(a) && isTokenCharacter(b);
        const bool atSign = (a == u'@' && isTokenCharacter(b)) || (isTokenCharacter(a) && b == u'@');
        if (tokens || atSign) blanks.push_back(i);
    }
    return blanks;
}

// The reading with the blanks at `positions` (ascending) taken out.
Reading withoutBlanks(const Reading& reading, const std::vector<qsizetype>& positions) {
    Reading out;
    size_t next = 0;
    bool takenOut = false;
    for (qsizetype i = 0; i < reading.text.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            takenOut = true;
            continue;
        }
        out.text.append(reading.text[i]);
        out.origin.push_back(reading.origin[size_t(i)]);
        out.joinedBefore.push_back(takenOut || reading.joinedBefore[size_t(i)]);
        out.blankBefore.push_back(takenOut || reading.blankBefore[size_t(i)]);
        takenOut = false;
    }
    return out;
}

// The reading with each mark that recognition puts in place of a token's letter
// ("}", ")", "!", "/", ...: anything but a letter, a digit, a blank, punctuation of
// prose, an assignment's "=" or a separator the rules rely on, between two letters or
// digits) read as a
// letter. None when there is no
// such mark.
std::optional<Reading> withMarksAsLetters(const Reading& reading) {
    static const QString KEPT = QStringLiteral("@._-:,;=");
    Reading out = reading;
    bool changed = false;
    const QString& t = reading.text;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isLetterOrNumber() || c.isSpace() || KEPT.contains(c)) continue;
        if (!t[i - 1].isLetterOrNumber() || !t[i + 1].isLetterOrNumber()) continue;
        out.text[i] = u'x';
        out.joinedBefore[size_t(i)] = true;
        changed = true;
    }
    if (!changed) return std::nullopt;
    return out;
}

void addBlankVariants(const Reading& reading, std::vector<Reading>& readings) {
    std::vector<qsizetype> blanks = strayBlanks(reading.text);
    // A blank beside an "@" is recognition's only inside one line: between two pieces of a
    // row it is the space they stand apart by (a masked address whose bullets were not
    // read leaves its first letter apart from "@outlook.com").
    std::erase_if(blanks, [&](qsizetype i) {
        return (reading.text[i - 1] == u'@' || reading.text[i + 1] == u'@') &&
               reading.origin[size_t(i - 1)].line != reading.origin[size_t(i + 1)].line;
    });
    for (size_t first = 0; first < blanks.size(); ++first)
        for (size_t last = first; last < blanks.size() && last - first + 1 < size_t(MAX_TOKEN_PIECES); ++last)
            readings.push_back(
                withoutBlanks(reading, std::vector<qsizetype>(blanks.begin() + qsizetype(first),
                                                              blanks.begin() + qsizetype(last) + 1)));
    if (blanks.size() >= size_t(MAX_TOKEN_PIECES)) readings.push_back(withoutBlanks(reading, blanks));
}

} // namespace

// A row of bullets that masks the middle of a key is read as a run of round letters
// and marks ("eeceeseee", "+++e+ee"); no key or digest holds such a run.
constexpr qsizetype MIN_MASK_RUN = 8;

bool isMasked(QStringView piece) {
    static const QString BULLET_READINGS = QStringLiteral("ceos+*\u00a2\u2022\u00b7");
    qsizetype run = 0;
    for (QChar c : piece) {
        run = BULLET_READINGS.contains(c) ? run + 1 : 0;
        if (run >= MIN_MASK_RUN) return true;
    }
    return false;
}

// Whether characters [start, end) of a mended reading take out a blank beside an "@".
bool takesAtBlank(const Reading& reading, qsizetype start, qsizetype end) {
    for (qsizetype i = start + 1; i < end; ++i)
        if (reading.blankBefore[size_t(i)] && (reading.text[i] == u'@' || reading.text[i - 1] == u'@'))
            return true;
    return false;
}

// Every way a broken token may be mended: marks read as letters, and each run of up to
// MAX_TOKEN_PIECES - 1 neighbouring stray blanks taken out, and all of them at once.
std::vector<Reading> mendedReadings(const Reading& reading) {
    std::vector<Reading> readings;
    addBlankVariants(reading, readings);
    if (std::optional<Reading> marks = withMarksAsLetters(reading)) {
        readings.push_back(*marks);
        addBlankVariants(*marks, readings);
    }
    return readings;
}

// Whether the character at `i` starts the next row of a chain, read on without a blank.
bool isRowJoin(const Reading& reading, qsizetype i) {
    return i > 0 && reading.joinedBefore[size_t(i)] && !reading.blankBefore[size_t(i)] &&
           reading.origin[size_t(i)].line != reading.origin[size_t(i - 1)].line;
}

// Whether characters [start, end) hold a mend: a blank taken out or a mark read as a letter.
bool bridgesMend(const Reading& reading, qsizetype start, qsizetype end) {
    for (qsizetype i = start + 1; i < end; ++i)
        if (reading.blankBefore[size_t(i)] || (reading.joinedBefore[size_t(i)] && !isRowJoin(reading, i)))
            return true;
    return false;
}

// Whether a match holds a piece between taken-out blanks of at least MIN_MIXED_PIECE
// characters with letters and digits: what tells a broken token from words run together.
bool holdsMixedPiece(const Reading& reading, qsizetype start, qsizetype end) {
    qsizetype pieceLength = 0;
    bool letter = false, digit = false;
    for (qsizetype i = start; i <= end; ++i) {
        if (i == end || (i > start && reading.joinedBefore[size_t(i)])) {
            if (pieceLength >= MIN_MIXED_PIECE && letter && digit) return true;
            pieceLength = 0;
            letter = digit = false;
            if (i == end) break;
        }
        const QChar c = reading.text[i];
        ++pieceLength;
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return false;
}

int longTokenPattern() {
    return int(sensitivePatterns().size()) - 1;
}

// Whether values of a rule may go on to the next row: long tokens and keys, an encoded
// key's body, web tokens, webhook and e-mail addresses, a private-key marker, and card
// numbers (checked for where they break). Dates, network addresses, social-security and
// phone numbers are short and stay on their row.
bool canWrap(int pattern) {
    switch (pattern) {
    case EMAIL:
    case AI_KEY:
    case CODE_TOKEN:
    case CHAT_TOKEN:
    case WEB_TOKEN:
    case KEY_MARKER:
    case WEBHOOK:
    case CARD:
    case LONG_TOKEN:
    case MISREAD_TOKEN:
    case MISREAD_MARKER:
    case MISREAD_ADDRESS:
    case KEY_BODY:
    case MISREAD_PREFIX:
        return true;
    default:
        return false;
    }
}

namespace {

// An organisation's id ("org-jLiFYjJhDbSZXgYf9WZBsLr6") names an account in every
// request and settings page: it is no key whose prefix recognition misread.
bool namesAnOrganisation(const QString& text, qsizetype runStart) {
    static const QRegularExpression prefix(QStringLiteral("(?:^|[^A-Za-z0-9])org[-_]$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return prefix.match(QStringView(text).left(runStart)).hasMatch();
}

// An address shown masked ("j\u2022\u2022\u2022@gmail.com", read as "jeee@…" or "j***@…"):
// its name ends in three or more bullets before the "@", each read as the same round
// letter or some of them as marks, after what is shown of it.
bool isMaskedAddress(QStringView address) {
    static const QString BULLET_READINGS = QStringLiteral("ceos+*\u00a2\u2022\u00b7");
    const qsizetype at = address.indexOf(u'@');
    qsizetype from = at;
    while (from > 0 && BULLET_READINGS.contains(address[from - 1]))
        --from;
    if (at < 0 || from == 0 || at - from < 3) return false;
    const QStringView mask = address.mid(from, at - from);
    return std::all_of(mask.begin(), mask.end(), [&](QChar c) { return c == mask.front(); }) ||
           std::any_of(mask.begin(), mask.end(), [](QChar c) { return !c.isLetter(); });
}

// A day written with dots, day or month first ("12.03.2024", "3.12.1998").
bool isDottedDate(QStringView piece) {
    const QList<QStringView> parts = piece.split(u'.');
    if (parts.size() != 3 || parts[2].size() != 4) return false;
    const int first = parts[0].toInt(), second = parts[1].toInt(), year = parts[2].toInt();
    return first >= 1 && first <= 31 && second >= 1 && second <= 31 && (first <= 12 || second <= 12) &&
           year >= 1900 && year <= 2099;
}

std::vector<SensitiveMatch> misreadTokens(const QString& text) {
    std::vector<SensitiveMatch> matches;
    qsizetype start = -1;
    int upper = 0;
    bool digit = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inRun = i < text.size() && text[i].isLetterOrNumber();
        if (inRun) {
            if (start < 0) start = i;
            upper += text[i].isUpper() ? 1 : 0;
            digit = digit || text[i].isDigit();
            continue;
        }
        if (start >= 0 && i - start >= MIN_MISREAD_TOKEN && digit && upper >= MIN_MISREAD_CAPITALS &&
            !namesAnOrganisation(text, start))
            matches.push_back({start, i - start, MISREAD_TOKEN});
        start = -1;
        upper = 0;
        digit = false;
    }
    return matches;
}

struct MisreadPattern {
    int kind;
    QRegularExpression expression;
};

const std::vector<MisreadPattern>& misreadPatterns() {
    thread_local const std::vector<MisreadPattern> patterns = [] {
        const auto make = [](const char* pattern, bool caseInsensitive) {
            QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
            if (caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
            return QRegularExpression(QString::fromLatin1(pattern), options);
        };
        return std::vector<MisreadPattern>{
            {MISREAD_MARKER,
             make(R"(BEGIN ?(?:RSA |EC |DSA |OPENSSH |ENCRYPTED )?PRIV\w*(?: ?K\w*)?|PRIVATE ?KEY)", true)},
            // A shell's prompt ("ann@build-01:~/app$", "[root@db-2 ~]#") names a user and a
            // host, no address, also when recognition reads its "user@host" apart: what is
            // left of an address keeps a dot of its domain.
            {MISREAD_ADDRESS,
             make(
                 R"([A-Z0-9._%+-]+[^\s\w@]?@[^\s\w@]?(?>[A-Z0-9-]{2,}(?:\.[A-Z-]*)+)(?!:[~/]| ?[~/]?\]?[$#]))",
                 true)},
            {KEY_BODY, make(R"([A-Za-z0-9+/]{40,}={0,2})", false)},
            {MISREAD_PREFIX, make(R"([a-z]?[o0]x[baprs][-~_ ]?\d{6,}[A-Za-z0-9-]*)", true)},
            {MISREAD_PREFIX, make(R"(\bg[hn][pousr][-_ ][A-Za-z0-9_]{16,})", true)},
            {MISREAD_PREFIX, make(R"(\b[s5]k[-~_ ][A-Za-z0-9_-]{12,})", true)},
            // A phone number's last group cut to three digits is told from a plain number
            // grouped by thousands ("331 449 281") by its area code in parentheses, a
            // hyphen before its last group, or the mark read in place of its last digit.
            {MISREAD_NUMBER,
             make(R"(\b\d{3}-\d{2}-\d{3}|\(\d{3}\)[-. ]?\d{3}[-. ]\d{3}|\b\d{3}[-. ]\d{3}-\d{3})"
                  R"(|\b\d{3}[-. ]\d{3}[-. ]\d{3}[^\s\d.,;:](?![A-Za-z0-9]))",
                  false)},
            {MISREAD_IPV4,
             make(
                 R"((?<![\d.])(?:\d{1,3}\.\d{1,3}\.\d{4,6}|\d{1,3}\.\d{4,6}\.\d{1,3}|\d{4,6}\.\d{1,3}\.\d{1,3})(?![\d.]))",
                 false)},
        };
    }();
    return patterns;
}

} // namespace

bool mixesLettersAndDigits(QStringView piece) {
    bool letter = false, digit = false;
    for (QChar c : piece) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return letter && digit;
}

std::vector<SensitiveMatch> redactionMatches(const QString& text) {
    std::vector<SensitiveMatch> matches = sensitiveMatchRanges(text);
    const std::vector<SensitiveMatch> misread = misreadTokens(text);
    matches.insert(matches.end(), misread.begin(), misread.end());
    for (const MisreadPattern& pattern : misreadPatterns()) {
        QRegularExpressionMatchIterator it = pattern.expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.capturedLength() == 0) continue;
            if ((pattern.kind == KEY_BODY || pattern.kind == MISREAD_PREFIX) &&
                !mixesLettersAndDigits(match.capturedView()))
                continue;
            matches.push_back({match.capturedStart(), match.capturedLength(), pattern.kind});
        }
    }
    std::erase_if(matches, [&](const SensitiveMatch& match) {
        const QStringView piece = QStringView(text).mid(match.start, match.length);
        return ((match.pattern == EMAIL || match.pattern == MISREAD_ADDRESS) && isMaskedAddress(piece)) ||
               (match.pattern == MISREAD_IPV4 && isDottedDate(piece));
    });
    return matches;
}

// The shortest run each token rule accepts, and whether a run of that rule must hold
// capitals (0: not a token rule).
qsizetype tokenMinimum(int pattern) {
    if (pattern == MISREAD_TOKEN) return MIN_MISREAD_TOKEN;
    if (pattern == KEY_BODY) return 40;
    if (pattern == longTokenPattern()) return 32;
    return 0;
}

Ending endingOf(int pattern, QStringView piece) {
    thread_local const QRegularExpression addressEnding(QStringLiteral(R"(\.[A-Za-z]{2,}$)"));
    switch (pattern) {
    case MISREAD_MARKER:
        return piece.contains(u"KEY", Qt::CaseInsensitive) ? Ending::whole : Ending::cut;
    case MISREAD_ADDRESS:
        return addressEnding.match(piece.toString()).hasMatch() ? Ending::whole : Ending::cut;
    case MISREAD_TOKEN:
    case MISREAD_PREFIX:
    case KEY_BODY:
    case AI_KEY:
    case CODE_TOKEN:
    case CHAT_TOKEN:
    case WEB_TOKEN:
    case WEBHOOK:
    case LONG_TOKEN:
        return Ending::open;
    default:
        return Ending::whole;
    }
}

namespace {

// The length of a run as written. Recognition reads some fonts' "1" as two characters
// ("l1", "1l"), so a hexadecimal digest grows by one for each such "1": in a run that
// is hexadecimal apart from those letters and an "O" read for "0", an "l" or "I" beside
// a "1" is not counted. A digest never holds those letters, and a key of a wider
// alphabet holds other letters too, so its length counts as read.
qsizetype writtenLength(QStringView piece) {
    const auto isOne = [&](qsizetype i) { return i >= 0 && i < piece.size() && piece[i] == u'1'; };
    qsizetype split = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (c == u'l' || c == u'I') {
            if (!isOne(i - 1) && !isOne(i + 1)) return piece.size();
            ++split;
        } else if (!isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0) && c != u'O') {
            return piece.size();
        }
    }
    return piece.size() - split;
}

} // namespace

// Whether what is left of a token rule's match once label words are taken off still has
// the rule's length and its mix of letters and digits (capitals for a misread key).
bool keepsTokenShape(int pattern, QStringView piece) {
    if (piece.size() < tokenMinimum(pattern)) return false;
    if (pattern == longTokenPattern() && writtenLength(piece) < tokenMinimum(pattern)) return false;
    if (tokenMinimum(pattern) == 0) return true;
    bool letter = false, digit = false;
    int upper = 0;
    for (QChar c : piece) {
        letter = letter || c.isLetter();
        upper += c.isUpper() ? 1 : 0;
        digit = digit || c.isDigit();
    }
    return digit && (pattern == MISREAD_TOKEN ? upper >= MIN_MISREAD_CAPITALS : letter);
}

// Whether `text` still holds a match of rule `pattern` in the rule's shape: what is left
// of a match once a piece at its end is taken off.
bool holdsRule(int pattern, const QString& text) {
    for (const SensitiveMatch& match : redactionMatches(text))
        if (match.pattern == pattern &&
            keepsTokenShape(pattern, QStringView(text).mid(match.start, match.length)))
            return true;
    return false;
}

bool holdsAnyRule(const QString& text) {
    for (const SensitiveMatch& match : redactionMatches(text))
        if (keepsTokenShape(match.pattern, QStringView(text).mid(match.start, match.length))) return true;
    return false;
}

// Whether a piece reads as a word of a sentence: letters in the case prose writes them
// ("street", "Thursday"), or a number of at most three digits ("42"). A key's piece mixes
// cases or holds letters and digits.
bool isProseWord(QStringView piece) {
    if (piece.isEmpty()) return false;
    if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); }))
        return piece.size() <= 3;
    if (!std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetter(); })) return false;
    return std::all_of(piece.begin() + 1, piece.end(), [](QChar c) { return c.isLower(); });
}

namespace {

// Word gaps are measured in line heights. Fewer gaps than this on a page tell nothing of
// its spacing: the usual word space of a text face is taken instead.
constexpr size_t MIN_PAGE_GAPS = 8;
constexpr double USUAL_WORD_SPACE = 0.3;
// A blank narrower than this share of the page's word spacing parts no words.
constexpr double NARROW_OF_SPACING = 0.45;

// The gaps between the word boxes of a line, in its height; none when its blanks and its
// words do not pair up.
std::optional<std::vector<double>> wordGaps(const RecognizedLine& line) {
    const qsizetype blanks = line.text.count(u' ');
    if (line.words.size() < 2 || qsizetype(line.words.size()) != blanks + 1 ||
        line.text.contains(QStringLiteral("  ")) || line.box.height() <= 0)
        return std::nullopt;
    std::vector<double> gaps;
    for (size_t n = 1; n < line.words.size(); ++n) {
        const double gap = (line.words[n].left() - line.words[n - 1].right() - 1) / double(line.box.height());
        // Words that overlap were not read in the order of the text's blanks.
        if (gap < 0) return std::nullopt;
        gaps.push_back(gap);
    }
    return gaps;
}

} // namespace

std::vector<RecognizedLine> withNarrowBlanksClosed(const std::vector<RecognizedLine>& lines) {
    std::vector<double> all;
    for (const RecognizedLine& line : lines)
        if (const std::optional<std::vector<double>> gaps = wordGaps(line))
            all.insert(all.end(), gaps->begin(), gaps->end());
    double spacing = USUAL_WORD_SPACE;
    if (all.size() >= MIN_PAGE_GAPS) {
        std::nth_element(all.begin(), all.begin() + qsizetype(all.size() / 2), all.end());
        spacing = all[all.size() / 2];
    }
    std::vector<RecognizedLine> out = lines;
    for (RecognizedLine& line : out) {
        const std::optional<std::vector<double>> gaps = wordGaps(line);
        if (!gaps) continue;
        QString text;
        size_t blank = 0;
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            const QChar c = line.text[i];
            // Only between letters and digits: the blank of "(415) 555" parts a number's groups.
            if (c == u' ' && (*gaps)[blank++] < NARROW_OF_SPACING * spacing && i > 0 &&
                line.text[i - 1].isLetterOrNumber() && i + 1 < line.text.size() &&
                line.text[i + 1].isLetterOrNumber())
                continue;
            text.append(c);
        }
        line.text = text;
    }
    return out;
}

} // namespace redaction
