#include "tools/redaction/RedactionBoxes.h"

#include "tools/redaction/SensitiveText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr double MIN_MARGIN = 3;
constexpr double MARGIN_OF_HEIGHT = 0.15;
// Recognition may leave a faint or clipped character out of a line at either end: the
// sides get about a character's width.
constexpr double SIDE_MARGIN_OF_HEIGHT = 0.5;
// Boxes on one row closer than this many line heights become one, so that no strip of a
// value shows between the pieces recognition read.
constexpr double ROW_GAP_CLOSED = 1.5;
// The rest of a value cut at a row's end, when recognition read nothing of it, lies at the
// start of the next row: looked for this many line heights from the cut row's left and
// down to this far below its top; the row's left edge is that of the text within this
// many line heights.
constexpr double TAIL_WIDTH = 4;
constexpr double TAIL_BOTTOM = 3.5;
constexpr double TAIL_LEFT_SLACK = 0.75;
constexpr double TAIL_SEARCH_ROWS = 4;
// Pieces of one row further apart than this many line heights lie in different cells (a
// table's columns, a side panel beside a page's column, a button or a time beside a
// bubble): a value wraps at the end of its cell, not of the screen's row.
constexpr double CELL_GAP = 1.5;
// How recognition writes such a gap inside one line.
const QString CELL_BLANKS = QStringLiteral("  ");
// A row is full when it ends within this many line heights of the text around it.
constexpr double FULL_ROW_SLACK = 1.5;
// Rows start at one edge of a block when their left ends lie within this many line
// heights (recognition may lose a row's first character).
constexpr double BLOCK_EDGE = 1.5;
constexpr double MIN_CELL = 8;
constexpr double CELLS_ACROSS = 30;
// A long-token match made by taking blanks out must hold a piece at least this long
// that mixes letters and digits: words of a sentence run together never count.
constexpr qsizetype MIN_MIXED_PIECE = 8;

bool isTokenCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u'/' || c == u'+' || c == u'=';
}

// Recognition breaks a long token into at most this many pieces on one line.
constexpr int MAX_TOKEN_PIECES = 4;

// A reading of some lines as one text, with where each character came from and the
// places where a blank was taken out.
struct Reading {
    struct Origin {
        size_t line;
        qsizetype index;
    };
    QString text;
    std::vector<Origin> origin; // per character
    // Per character: a blank was taken out just before it, or it is a mark read as a letter.
    std::vector<bool> joinedBefore;
    // Per character: a blank was taken out just before it.
    std::vector<bool> blankBefore;

    // A line after the first joins without a blank (a value wrapped onto the next row) or
    // with one (a row that recognition read as pieces); its first character starts a new
    // piece, so that a label never makes a token with the line before it.
    // Pieces of a row in different cells are joined with two blanks, which no mending
    // takes out: a key and the date beside it in a table never make one token.
    void append(const QString& part, size_t line, bool blank = false, int blanks = 1) {
        if (blank && !text.isEmpty())
            for (int n = 0; n < blanks; ++n) {
                text.append(u' ');
                origin.push_back(origin.back());
                joinedBefore.push_back(false);
                blankBefore.push_back(false);
            }
        const bool join = !text.isEmpty() && !blank;
        for (qsizetype i = 0; i < part.size(); ++i) {
            text.append(part[i]);
            origin.push_back({line, i});
            joinedBefore.push_back(join && i == 0);
            blankBefore.push_back(false);
        }
    }
};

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

void addBlankVariants(const Reading& reading, std::vector<Reading>& readings);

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

void addBlankVariants(const Reading& reading, std::vector<Reading>& readings) {
    const std::vector<qsizetype> blanks = strayBlanks(reading.text);
    for (size_t first = 0; first < blanks.size(); ++first)
        for (size_t last = first; last < blanks.size() && last - first + 1 < size_t(MAX_TOKEN_PIECES); ++last)
            readings.push_back(
                withoutBlanks(reading, std::vector<qsizetype>(blanks.begin() + qsizetype(first),
                                                              blanks.begin() + qsizetype(last) + 1)));
    if (blanks.size() >= size_t(MAX_TOKEN_PIECES)) readings.push_back(withoutBlanks(reading, blanks));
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

// Runs of letters and digits that could be a key whose prefix or length recognition
// misread: shorter than the long-token rule asks, and holding a capital and a digit as
// the vendors' keys do. A run of lower-case letters and digits of that length (a short
// digest) is not taken for one.
constexpr qsizetype MIN_MISREAD_TOKEN = 20;
// Vendors' keys mix cases throughout; a digest of lower-case letters and digits that
// recognition misread shows a capital or two ("S" for "5", "B" for "8").
constexpr int MIN_MISREAD_CAPITALS = 3;
constexpr int MISREAD_TOKEN = -1;
// What recognition leaves of sensitive text that the rules no longer see whole: a
// private-key marker cut at the end of a row or with its words misread, an address whose
// domain ending wrapped away or whose "@" was read with a stray mark, the body lines of
// an encoded key.
constexpr int MISREAD_MARKER = -2;
constexpr int MISREAD_ADDRESS = -3;
constexpr int KEY_BODY = -4;
// A vendor's key prefix misread: "0" for "o", a blank for "_", a stray letter before it.
constexpr int MISREAD_PREFIX = -5;
// A social-security or phone number whose last digit was misread.
constexpr int MISREAD_NUMBER = -6;
// The rules of open length, and those that may wrap (indices into sensitivePatterns()).
enum : int {
    EMAIL = 0,
    AI_KEY = 2,
    CODE_TOKEN = 4,
    CHAT_TOKEN = 5,
    PHONE = 7,
    WEB_TOKEN = 8,
    KEY_MARKER = 9,
    WEBHOOK = 10,
    CARD = 11,
    LONG_TOKEN = 12
};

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
        if (start >= 0 && i - start >= MIN_MISREAD_TOKEN && digit && upper >= MIN_MISREAD_CAPITALS)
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
        };
    }();
    return patterns;
}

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

// How a match that runs to the end of its line may go on: not at all (an address, a
// number), on the row below when the row is full (a key or token of open length), or
// surely (a marker or an address cut short).
enum class Ending { whole, open, cut };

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

// A piece of at most this many characters shows nothing of a value worth reading: a join
// that only adds one to a match that is sensitive without it is no wrap.
constexpr qsizetype MAX_STRAY_PIECE = 3;

constexpr double SAME_ROW = 0.5; // centre distance of pieces on one row, in line heights

bool hasLetterOrNumber(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool onOneRow(const QRect& a, const QRect& b) {
    return std::abs(b.center().y() - a.center().y()) < SAME_ROW * std::max(a.height(), b.height());
}

// The left and right ends of the cell of line `line`: the pieces of text on its row that
// reach it through gaps of less than CELL_GAP line heights.
std::pair<int, int> cellOf(const std::vector<RecognizedLine>& lines, const std::vector<bool>& withText,
                           size_t line) {
    const QRect& box = lines[line].box;
    const double gap = CELL_GAP * box.height();
    int left = box.left(), right = box.right();
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const QRect& other = lines[i].box;
            if (i == line || !withText[i] || !onOneRow(box, other)) continue;
            if (other.left() > right + gap || other.right() < left - gap) continue;
            if (other.left() < left || other.right() > right) {
                left = std::min(left, other.left());
                right = std::max(right, other.right());
                grew = true;
            }
        }
    }
    return {left, right};
}

// The recognised lines and character ranges that one found item covers.
struct ItemSpan {
    size_t line;
    qsizetype from, to;
};

class LineChoice {
  public:
    explicit LineChoice(const std::vector<RecognizedLine>& lines)
        : lines_(lines)
        , taken_(lines.size(), false)
        , endings_(lines.size(), Ending::whole)
        , misreadEnd_(lines.size(), false)
        , hasText_(lines.size())
        , cellEdges_(lines.size())
        , fullRow_(lines.size()) {
        for (size_t i = 0; i < lines.size(); ++i)
            hasText_[i] = hasLetterOrNumber(lines[i].text);
    }

    // Takes the lines that the matches of `reading` overlap, in line order.
    void addReading(const Reading& reading) {
        std::vector<size_t> found;
        addMatches(reading, false, found);
        for (const Reading& mended : mendedReadings(reading))
            addMatches(mended, true, found);
        std::sort(found.begin(), found.end());
        for (size_t line : found)
            take(line);
    }

    // Takes a phone number that a bubble or a cell wrapped at one of its blanks: line
    // `above` ends its cell with the number's first groups and line `below` starts the
    // next row of the same cell with the rest. Read together with a blank, as written.
    void addWrappedNumber(size_t above, size_t below) {
        const QString& first = lines_[above].text;
        if (first.isEmpty() || textAfter(above, first.size() - 1) || textBefore(below, 0)) return;
        const double height = lines_[above].box.height();
        if (std::abs(lines_[below].box.left() - cellEdges(above).first) > BLOCK_EDGE * height) return;
        Reading joined;
        joined.append(first, above);
        joined.append(lines_[below].text, below, true);
        std::vector<size_t> found;
        addMatches(joined, false, found, PHONE);
        std::sort(found.begin(), found.end());
        for (size_t line : found)
            take(line);
    }

    void take(size_t line) {
        if (taken_[line]) return;
        taken_[line] = true;
        chosen_.push_back(line);
    }
    bool taken(size_t line) const { return taken_[line]; }
    const std::vector<size_t>& chosen() const { return chosen_; }
    const std::vector<Ending>& endings() const { return endings_; }
    const std::vector<bool>& misreadEnds() const { return misreadEnd_; }
    const std::vector<std::vector<ItemSpan>>& items() const { return items_; }
    // Whether the cell of `line` reaches the right end of its block (see endsFullRow()).
    bool fullRow(size_t line) const { return endsFullRow(line); }
    // The text of each match taken, once.
    const QStringList& matchTexts() const { return matchTexts_; }

  private:
    // Matches of a mended reading count when they bridge a mend and, for the token
    // rules, hold a real token piece: words of a sentence run together never count. A
    // label word that a join ran into a match is no part of it, nor are the words of a
    // sentence that taking blanks out ran into it, nor a short piece of the row above or
    // below that only lengthens a match that holds without it.
    void addMatches(const Reading& reading, bool mended, std::vector<size_t>& found, int only = -1) {
        for (const SensitiveMatch& match : redactionMatches(reading.text)) {
            qsizetype start = match.start, end = match.start + match.length;
            if (only >= 0 && (match.pattern != only ||
                              reading.origin[size_t(start)].line == reading.origin[size_t(end - 1)].line))
                continue;
            if (mended) {
                trimSentenceWords(reading, match.pattern, start, end);
                if (!bridgesMend(reading, start, end)) continue;
                // A handle ("thanks @alice") is no address: only a whole one counts.
                if (match.pattern != EMAIL && takesAtBlank(reading, start, end)) continue;
                if (tokenMinimum(match.pattern) > 0 && !holdsMixedPiece(reading, start, end)) continue;
            }
            if (isMasked(QStringView(reading.text).mid(start, end - start))) continue;
            if (!cutAtFalseWraps(reading, match.pattern, start, end)) continue;
            trimLabelWords(reading, match.pattern, start, end);
            trimStrayPieces(reading, match.pattern, start, end);
            if (start >= end) continue;
            if (!keepsTokenShape(match.pattern, QStringView(reading.text).mid(start, end - start))) continue;
            // The item itself is the least of the match that holds the rule: a blank taken out
            // between two values on one row ("447-0544 priya64@…"), or a join to the value
            // on the next row, joins no items.
            qsizetype itemStart = start, itemEnd = end;
            trimToRule(reading, match.pattern, itemStart, itemEnd);
            // Nor do the stray words that a row join ran into it; a match that holds only
            // with them hides its lines but is no item.
            const qsizetype matchedEnd = itemEnd;
            for (qsizetype cut = itemEnd - 1; cut > itemStart; --cut)
                if (reading.joinedBefore[size_t(cut)]) {
                    if (!isStrayEnd(reading, cut, itemEnd)) break;
                    itemEnd = cut;
                }
            if (itemEnd != matchedEnd && !holdsAnyRule(reading.text.mid(itemStart, itemEnd - itemStart)))
                itemEnd = itemStart;
            std::vector<ItemSpan> spans;
            for (qsizetype i = start; i < end; ++i)
                found.push_back(reading.origin[size_t(i)].line);
            for (qsizetype i = itemStart; i < itemEnd; ++i) {
                const Reading::Origin& at = reading.origin[size_t(i)];
                if (!spans.empty() && spans.back().line == at.line)
                    spans.back().to = std::max(spans.back().to, at.index + 1);
                else
                    spans.push_back({at.line, at.index, at.index + 1});
            }
            QString key;
            for (const ItemSpan& span : spans)
                key += QStringLiteral("%1:%2-%3 ").arg(span.line).arg(span.from).arg(span.to);
            if (!spans.empty() && !itemKeys_.contains(key)) {
                itemKeys_.insert(key);
                items_.push_back(std::move(spans));
                // A private-key marker is the same words for every key ("BEGIN", "KEY"):
                // a line that shares them shows nothing of any secret.
                if (match.pattern != KEY_MARKER && match.pattern != MISREAD_MARKER)
                    matchTexts_.append(reading.text.mid(start, end - start));
            }
            const Reading::Origin& last = reading.origin[size_t(end - 1)];
            if (match.pattern == MISREAD_NUMBER) misreadEnd_[last.line] = true;
            if (last.index + 1 == lines_[last.line].text.size()) {
                const Ending ending =
                    endingOf(match.pattern, QStringView(reading.text).mid(start, end - start));
                endings_[last.line] = std::max(endings_[last.line], ending);
            }
        }
    }

    // Ends a match at each join to the row below where its value cannot have wrapped,
    // keeping the side that still holds the rule; false when neither does.
    bool cutAtFalseWraps(const Reading& reading, int pattern, qsizetype& start, qsizetype& end) const {
        for (qsizetype k = start + 1; k < end; ++k) {
            if (!isRowJoin(reading, k)) continue;
            const Wrap wrap = wrapAt(reading, pattern, start, end, k);
            if (wrap == Wrap::yes) continue;
            if (holdsRule(pattern, reading.text.mid(start, k - start)))
                end = k;
            else if (wrap == Wrap::ifNeeded && endsInTokenPiece(reading, start, k))
                continue; // the start of the value ends its row: kept
            else if (holdsRule(pattern, reading.text.mid(k, end - k)))
                start = k;
            else if (wrap == Wrap::no || onlyStrayPieces(reading, k, end) || startsWithWord(reading, k, end))
                return false;
            else
                continue; // found only when read on: kept
            k = start;
        }
        return start < end;
    }

    // Whether a match [start, end) of `pattern` goes on past the join before character
    // `k` as a wrapped value does: one that may wrap, running to the end of its row, and
    // going on at the start of the row below, within its block. Pieces of one row read
    // together are no wrap and always go on. A card number breaks only between its groups
    // of four or more digits (a social-security number run into a date below it makes
    // none, nor does a card run into the pieces of a clock below it). A row that ends
    // short of its block wrapped only if nothing is found without the row below: a
    // panel narrower than the rows around it wraps short of them, while a value that
    // ends a short row is whole.
    enum class Wrap { yes, no, ifNeeded };
    Wrap wrapAt(const Reading& reading, int pattern, qsizetype start, qsizetype end, qsizetype k) const {
        const Reading::Origin& last = reading.origin[size_t(k - 1)];
        const size_t below = reading.origin[size_t(k)].line;
        if (onRow(last.line, lines_[below])) return Wrap::yes;
        if (!canWrap(pattern) || textAfter(last.line, last.index) || textBefore(below, 0)) return Wrap::no;
        const double height = lines_[last.line].box.height();
        if (lines_[below].box.left() < cellEdges(last.line).first - BLOCK_EDGE * height) return Wrap::no;
        if (pattern == CARD) {
            qsizetype group = 0;
            for (qsizetype i = start; i <= end; ++i) {
                const bool boundary =
                    i == end || reading.joinedBefore[size_t(i)] || !reading.text[i].isDigit();
                if (boundary && group > 0) {
                    if (group < 4) return Wrap::no;
                    group = 0;
                }
                if (i < end && reading.text[i].isDigit()) ++group;
            }
        }
        return endsFullRow(last.line) ? Wrap::yes : Wrap::ifNeeded;
    }

    // Whether characters [from, to) of a reading are a word of letters alone, short or
    // written as prose writes it, that stands between blanks in its line beside other
    // text ("try" of "try 6582…"), or before a colon ("Address: 1840…").
    // `ownLine` also takes a capitalised word that is a line of its own before a token.
    bool isLabelWord(const Reading& reading, qsizetype from, qsizetype to, bool leading = false,
                     bool ownLine = false) const {
        if (to - from >= MIN_MIXED_PIECE && !isProseWord(QStringView(reading.text).mid(from, to - from)))
            return false;
        const size_t line = reading.origin[size_t(from)].line;
        for (qsizetype i = from; i < to; ++i)
            if (!reading.text[i].isLetter() || reading.origin[size_t(i)].line != line) return false;
        const QString& text = lines_[line].text;
        const qsizetype first = reading.origin[size_t(from)].index,
                        last = reading.origin[size_t(to - 1)].index;
        if (last - first != to - from - 1) return false;
        // The start of a value that ends a full row and wraps on to the next ("ht" /
        // "tps://…") labels nothing.
        if (to - from <= MAX_STRAY_PIECE && last + 1 == text.size() && to < reading.text.size() &&
            isRowJoin(reading, to) && endsFullRow(line))
            return false;
        static const QString AFTER_WORD = QStringLiteral(" :,;");
        const bool standsAlone = (first == 0 || text[first - 1] == u' ') &&
                                 (last + 1 == text.size() || AFTER_WORD.contains(text[last + 1]));
        // A word that starts a match before a separator is a key's prefix read apart from
        // it ("xoxb -5496…").
        // So is one that ends its row where the key wraps on to the next ("ghp" / "_xF6…").
        const auto isSeparator = [](QChar c) { return c == u'-' || c == u'_'; };
        const bool prefix =
            leading && ((last + 2 < text.size() && text[last + 1] == u' ' && isSeparator(text[last + 2])) ||
                        (last + 1 == text.size() && to < reading.text.size() &&
                         reading.origin[size_t(to)].line != line && isSeparator(reading.text[to])));
        // A capitalised word read as a line of its own is the label of the value read on
        // after it ("Token", "Number"), whether the next piece of its row or the next
        // line read: a digest or a key is never written in the case of prose.
        const bool ownLabel =
            leading && ownLine && to < reading.text.size() && reading.origin[size_t(to)].line != line &&
            text.trimmed() == reading.text.mid(from, to - from) && to - from >= 3 &&
            reading.text[from].isUpper() && isProseWord(QStringView(reading.text).mid(from, to - from));
        return standsAlone && !prefix && (text.trimmed().size() > to - from || ownLabel);
    }

    // Leaves out the label words before a match and ends it at the first label word
    // inside it: what follows a label belongs to its own row. When only what follows the
    // label is sensitive on its own, what comes before it is no value: the match is
    // dropped (left empty), as what follows is found on its own.
    void trimLabelWords(const Reading& reading, int pattern, qsizetype& start, qsizetype& end) const {
        const auto nextJoin = [&](qsizetype from) {
            qsizetype i = from + 1;
            while (i < end && !reading.joinedBefore[size_t(i)])
                ++i;
            return i;
        };
        while (start < end && isLabelWord(reading, start, nextJoin(start), true, tokenMinimum(pattern) > 0))
            start = nextJoin(start);
        for (qsizetype piece = start; piece < end; piece = nextJoin(piece))
            // A single letter read apart inside a key ("ae5 f F49") labels nothing.
            if (piece > start && nextJoin(piece) - piece > 1 &&
                isLabelWord(reading, piece, nextJoin(piece))) {
                const bool after = holdsAnyRule(reading.text.mid(nextJoin(piece), end - nextJoin(piece)));
                end = after && !holdsAnyRule(reading.text.mid(start, piece - start)) ? start : piece;
                break;
            }
    }

    // Takes off the pieces at either end of a match, between joins, while what is left
    // still holds the rule.
    void trimToRule(const Reading& reading, int pattern, qsizetype& start, qsizetype& end) const {
        for (;;) {
            qsizetype cut = start + 1;
            while (cut < end && !reading.joinedBefore[size_t(cut)])
                ++cut;
            if (cut >= end || !holdsRule(pattern, reading.text.mid(cut, end - cut))) break;
            start = cut;
        }
        for (;;) {
            qsizetype cut = end - 1;
            while (cut > start && !reading.joinedBefore[size_t(cut)])
                --cut;
            if (cut <= start || !holdsRule(pattern, reading.text.mid(start, cut - start))) break;
            end = cut;
        }
    }

    // Takes off the words at either end of a match of a mended reading, between blanks
    // taken out, while what is left still holds the rule.
    void trimSentenceWords(const Reading& reading, int pattern, qsizetype& start, qsizetype& end) const {
        const auto nextBlank = [&](qsizetype from) {
            qsizetype i = from + 1;
            while (i < end && !reading.blankBefore[size_t(i)])
                ++i;
            return i;
        };
        const auto previousBlank = [&](qsizetype to) {
            qsizetype i = to - 1;
            while (i > start && !reading.blankBefore[size_t(i)])
                --i;
            return i;
        };
        const QStringView text(reading.text);
        // A dash or a colon between the words and the value is no part of it either.
        const auto isWordOrMark = [](QStringView piece) {
            return isProseWord(piece) ||
                   std::none_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetterOrNumber(); });
        };
        for (qsizetype cut = nextBlank(start); cut < end; cut = nextBlank(start)) {
            if (!isWordOrMark(text.mid(start, cut - start)) ||
                !holdsRule(pattern, reading.text.mid(cut, end - cut)))
                break;
            start = cut;
        }
        for (qsizetype cut = previousBlank(end); cut > start; cut = previousBlank(end)) {
            if (!isWordOrMark(text.mid(cut, end - cut)) ||
                !holdsRule(pattern, reading.text.mid(start, cut - start)))
                break;
            end = cut;
        }
    }

    // Takes off what a join to another row added at either end of a match, when what is
    // left is sensitive without it and the join is no wrap: a value breaks only at the
    // end of a full row, and what wraps starts the row below. So a row above that ends
    // short of its block adds nothing ("42" of "see you at 42"), nor does a row below it
    // when the match holds its own rule without it (a value in a panel narrower than its
    // block does not); nor do words of at most MAX_STRAY_PIECE characters below that more text follows on
    // their row ("08" of "08:32:31 queue drained", "08 59 31" of a clock read in pieces).
    void trimStrayPieces(const Reading& reading, int pattern, qsizetype& start, qsizetype& end) const {
        const auto rowJoinAfter = [&](qsizetype from) {
            qsizetype i = from + 1;
            while (i < end && !isRowJoin(reading, i))
                ++i;
            return i;
        };
        const auto joinBefore = [&](qsizetype to) {
            qsizetype i = to - 1;
            while (i > start && !reading.joinedBefore[size_t(i)])
                --i;
            return i;
        };
        for (qsizetype cut = rowJoinAfter(start); cut < end; cut = rowJoinAfter(start)) {
            const size_t above = reading.origin[size_t(cut - 1)].line;
            if (endsFullRow(above) || !holdsAnyRule(reading.text.mid(cut, end - cut))) break;
            start = cut;
        }
        for (qsizetype cut = joinBefore(end); cut > start; cut = joinBefore(end)) {
            const bool rowJoin = isRowJoin(reading, cut);
            const bool stray = isStrayEnd(reading, cut, end);
            const bool noWrap = rowJoin && !endsFullRow(reading.origin[size_t(cut - 1)].line);
            const QString rest = reading.text.mid(start, cut - start);
            if (!stray && !(noWrap && holdsRule(pattern, rest))) break;
            if (!holdsAnyRule(rest)) break;
            end = cut;
        }
    }

    // Whether the characters of a match before a join at `cut` end in a piece that mixes
    // letters and digits, as the start of a key does ("DIGEST=34a81" / "725e2…"), not a
    // number or a word that ends a row of prose.
    bool endsInTokenPiece(const Reading& reading, qsizetype start, qsizetype cut) const {
        qsizetype from = cut;
        while (from > start && reading.text[from - 1].isLetterOrNumber() &&
               !reading.joinedBefore[size_t(from)])
            --from;
        return mixesLettersAndDigits(QStringView(reading.text).mid(from, cut - from));
    }

    // Whether what a join at `cut` adds to a match starts with a word of prose (the
    // "deploy" of a prompt "deploy@web-3:~$", the "ok" a command printed): the rest of a
    // key wrapped short of its block is no such word.
    bool startsWithWord(const Reading& reading, qsizetype cut, qsizetype end) const {
        qsizetype pieceEnd = cut + 1;
        while (pieceEnd < end && !reading.joinedBefore[size_t(pieceEnd)] &&
               reading.text[pieceEnd].isLetterOrNumber())
            ++pieceEnd;
        // A whole word: the end of its line or a mark no token holds after it ("root@").
        const bool whole = pieceEnd == reading.text.size() || reading.joinedBefore[size_t(pieceEnd)] ||
                           !isTokenCharacter(reading.text[pieceEnd]);
        return whole && isProseWord(QStringView(reading.text).mid(cut, pieceEnd - cut));
    }

    // Whether characters [cut, end) are pieces of at most MAX_STRAY_PIECE characters as
    // recognition read them, apart, with more text after them on their row (a clock's
    // "09 02 40" before a log message).
    bool onlyStrayPieces(const Reading& reading, qsizetype cut, qsizetype end) const {
        qsizetype piece = 0;
        for (qsizetype i = cut; i < end; ++i) {
            if (reading.text[i] == u' ' || (i > cut && reading.joinedBefore[size_t(i)])) piece = 0;
            if (reading.text[i] != u' ' && ++piece > MAX_STRAY_PIECE) return false;
        }
        const Reading::Origin& last = reading.origin[size_t(end - 1)];
        return textAfter(last.line, last.index);
    }

    // Whether characters [cut, end) that end a match are words of at most MAX_STRAY_PIECE
    // characters that a join added and that more text follows on their row.
    bool isStrayEnd(const Reading& reading, qsizetype cut, qsizetype end) const {
        if (!isRowJoin(reading, cut) && !reading.blankBefore[size_t(cut)]) return false;
        const QStringList words = reading.text.mid(cut, end - cut).split(u' ', Qt::SkipEmptyParts);
        const Reading::Origin& last = reading.origin[size_t(end - 1)];
        return std::all_of(words.begin(), words.end(),
                           [](const QString& word) { return word.size() <= MAX_STRAY_PIECE; }) &&
               textAfter(last.line, last.index);
    }

    // Whether other text lies in the cell of `line` before its character `index`, or
    // after it.
    bool textBefore(size_t line, qsizetype index) const {
        const QString& text = lines_[line].text;
        if (!text.left(index).trimmed().isEmpty()) return true;
        const int cellLeft = cellEdges(line).first;
        return std::any_of(lines_.begin(), lines_.end(), [&](const RecognizedLine& other) {
            return onRow(line, other) && other.box.right() < lines_[line].box.left() &&
                   other.box.left() >= cellLeft;
        });
    }
    bool textAfter(size_t line, qsizetype index) const {
        const QString& text = lines_[line].text;
        const QString rest = text.mid(index + 1);
        if (!rest.trimmed().isEmpty() && !rest.startsWith(CELL_BLANKS)) return true;
        const int cellRight = cellEdges(line).second;
        return std::any_of(lines_.begin(), lines_.end(), [&](const RecognizedLine& other) {
            return onRow(line, other) && other.box.left() > lines_[line].box.right() &&
                   other.box.right() <= cellRight;
        });
    }
    bool onRow(size_t line, const RecognizedLine& other) const {
        return &other != &lines_[line] && hasText_[size_t(&other - lines_.data())] &&
               onOneRow(lines_[line].box, other.box);
    }
    // The left and right ends of the cell of `line` (see cellOf()). Asked of every line
    // many times over (a dense log has hundreds): each is worked out once.
    std::pair<int, int> cellEdges(size_t line) const {
        if (std::optional<std::pair<int, int>>& known = cellEdges_[line]) return *known;
        cellEdges_[line] = cellOf(lines_, hasText_, line);
        return *cellEdges_[line];
    }
    // Whether the cell of `line` ends within FULL_ROW_SLACK line heights of the right end
    // of its block: the cells anywhere on the page that start where it starts (a chat's
    // incoming bubbles, a terminal's lines, a table's column).
    bool endsFullRow(size_t line) const {
        if (std::optional<bool>& known = fullRow_[line]) return *known;
        const double height = lines_[line].box.height();
        const auto [left, right] = cellEdges(line);
        int blockRight = right;
        for (size_t other = 0; other < lines_.size(); ++other) {
            if (!hasText_[other]) continue;
            const auto [otherLeft, otherRight] = cellEdges(other);
            if (std::abs(otherLeft - left) <= BLOCK_EDGE * height)
                blockRight = std::max(blockRight, otherRight);
        }
        fullRow_[line] = right >= blockRight - FULL_ROW_SLACK * height;
        return *fullRow_[line];
    }

    const std::vector<RecognizedLine>& lines_;
    std::vector<bool> taken_;
    std::vector<size_t> chosen_;
    std::vector<Ending> endings_; // of the matches that run to each line's last character
    // Lines holding a number whose last digit was misread: recognition's box of a
    // character it misread may end short of its ink.
    std::vector<bool> misreadEnd_;
    std::vector<bool> hasText_; // a letter or number
    mutable std::vector<std::optional<std::pair<int, int>>> cellEdges_;
    mutable std::vector<std::optional<bool>> fullRow_;
    std::vector<std::vector<ItemSpan>> items_;
    QSet<QString> itemKeys_;
    QStringList matchTexts_;
};

// Pieces of three or more characters between the characters that are not letters,
// marks or numbers, lower-cased.
QSet<QString> wordsOf(const QString& text) {
    QSet<QString> words;
    QString word;
    const auto flush = [&] {
        if (word.size() >= 3) words.insert(word.toLower());
        word.clear();
    };
    for (QChar c : text) {
        if (c.isLetterOrNumber() || c.isMark())
            word.append(c);
        else
            flush();
    }
    flush();
    return words;
}

// How lines follow each other on the page. Recognition in sparse layout returns a row's
// pieces and the rules between them as lines of their own, in no reliable order, so
// besides lines next to each other in recognition order, a line is read on with the next
// piece to its right on its row and with each piece that starts the row below it.
struct ChainLink {
    size_t line;
    bool sameRow; // joined with a blank to the piece before it
};
using Chain = std::vector<ChainLink>;

// A value wraps over at most this many rows of a phone screen (a JSON Web Token at
// large text takes three).
constexpr size_t MAX_CHAIN = 4;
constexpr double ROW_BELOW_FROM = 0.6; // centre distances, in line heights
constexpr double ROW_BELOW_TO = 2.6;
constexpr double SAME_ROW_GAP = 4;

// Which lines read as text: with a letter or number, and not far flatter than the page's
// lines (a rule of dashes that recognition reads as "eoeee").
constexpr double FLAT_OF_MEDIAN = 0.4;

std::vector<bool> linesReadingAsText(const std::vector<RecognizedLine>& lines) {
    std::vector<int> heights;
    for (const RecognizedLine& line : lines)
        if (hasLetterOrNumber(line.text)) heights.push_back(line.box.height());
    std::vector<bool> text(lines.size(), false);
    if (heights.empty()) return text;
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
    const double median = heights[heights.size() / 2];
    for (size_t i = 0; i < lines.size(); ++i)
        text[i] = hasLetterOrNumber(lines[i].text) && lines[i].box.height() >= FLAT_OF_MEDIAN * median;
    return text;
}

// The lines that may continue line `i`: the nearest pieces on its row to the right and
// the pieces that start the nearest row below, left of where `i` ends.
std::vector<ChainLink> followers(const std::vector<RecognizedLine>& lines,
                                 const std::vector<size_t>& candidates, size_t i) {
    const QRect& a = lines[i].box;
    std::vector<ChainLink> out;
    std::optional<size_t> right;
    double nearestBelow = 0;
    std::vector<size_t> below;
    for (size_t j : candidates) {
        if (j == i) continue;
        const QRect& b = lines[j].box;
        const double height = std::max(a.height(), b.height());
        const double dy = (b.top() + b.bottom() - a.top() - a.bottom()) / 2.0;
        if (std::abs(dy) < SAME_ROW * height && b.left() >= a.right() - SAME_ROW * height &&
            b.left() - a.right() < SAME_ROW_GAP * height) {
            if (!right || b.left() < lines[*right].box.left()) right = j;
        } else if (dy > ROW_BELOW_FROM * height && dy < ROW_BELOW_TO * height && b.left() < a.right()) {
            if (below.empty() || dy < nearestBelow - SAME_ROW * height) {
                below.clear();
                nearestBelow = dy;
            }
            if (dy < nearestBelow + SAME_ROW * height) below.push_back(j);
        }
    }
    if (right) out.push_back({*right, true});
    for (size_t j : below)
        out.push_back({j, false});
    return out;
}

bool continuesToken(const QString& before, const QString& after) {
    return !before.isEmpty() && !after.isEmpty() && isTokenCharacter(before.back()) &&
           isTokenCharacter(after.front());
}

// Every chain of two or more lines to read as one: neighbours in recognition order, and
// walks along the page from each line. A chain goes past two lines only while each joint
// continues a token.
std::vector<Chain> neighbourChains(const std::vector<RecognizedLine>& lines,
                                   const std::vector<size_t>& withText, const std::vector<bool>& text) {
    std::vector<size_t> candidates;
    for (size_t i : withText)
        if (text[i]) candidates.push_back(i);
    std::vector<std::vector<ChainLink>> next(lines.size());
    for (size_t i : candidates)
        next[i] = followers(lines, candidates, i);

    std::vector<Chain> chains;
    QSet<QString> seen;
    const auto keep = [&](const Chain& chain) {
        QString key;
        for (const ChainLink& link : chain)
            key += QString::number(link.line) + (link.sameRow ? u' ' : u'/');
        if (!seen.contains(key)) {
            seen.insert(key);
            chains.push_back(chain);
        }
    };
    // Lines next to each other in recognition order are read on only where the page
    // agrees: the next piece of the row, or a piece that starts the row below. Two lines
    // read one after the other may lie in different columns (a side menu beside a
    // value, a button at the far end of its row).
    for (size_t n = 0; n + 1 < withText.size(); ++n)
        for (const ChainLink& link : followers(lines, withText, withText[n]))
            if (link.line == withText[n + 1]) keep({{withText[n], false}, {link.line, false}});
    const std::function<void(Chain&)> walk = [&](Chain& chain) {
        if (chain.size() >= 2) keep(chain);
        if (chain.size() >= MAX_CHAIN) return;
        const size_t last = chain.back().line;
        for (const ChainLink& link : next[last]) {
            if (std::any_of(chain.begin(), chain.end(),
                            [&](const ChainLink& l) { return l.line == link.line; }))
                continue;
            if (chain.size() >= 2 && !continuesToken(lines[last].text, lines[link.line].text)) continue;
            chain.push_back(link);
            walk(chain);
            chain.pop_back();
        }
    };
    for (size_t i : candidates) {
        Chain chain = {{i, false}};
        walk(chain);
    }
    return chains;
}

} // namespace

namespace {

struct LineChoiceResult {
    std::vector<size_t> chosen;
    std::vector<Ending> endings;
    std::vector<bool> misreadEnds;
    std::vector<std::vector<ItemSpan>> items; // of the matches
    std::vector<bool> fullRows;               // of the lines a match runs to the end of
};

LineChoiceResult chooseLines(const std::vector<RecognizedLine>& lines) {
    LineChoice choice(lines);
    std::vector<size_t> withText;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].text.isEmpty()) withText.push_back(i);

    for (size_t i : withText) {
        Reading single;
        single.append(lines[i].text, i);
        choice.addReading(single);
    }
    for (const Chain& chain : neighbourChains(lines, withText, linesReadingAsText(lines)))
        for (bool firstCells : {false, true}) {
            // Recognition reads a row's next cell into the line past a wide blank ("…/T6E  21:13",
            // a time beside a bubble): read again with only the first cell of each line
            // that the row below continues.
            bool cut = false;
            Reading joined;
            for (size_t n = 0; n < chain.size(); ++n) {
                const ChainLink& link = chain[n];
                const QRect& box = lines[link.line].box;
                const QRect* before = n > 0 ? &lines[chain[n - 1].line].box : nullptr;
                const bool apart =
                    before && onOneRow(*before, box) &&
                    box.left() - before->right() > CELL_GAP * std::max(box.height(), before->height());
                QString text = lines[link.line].text;
                if (firstCells && n + 1 < chain.size() && !chain[n + 1].sameRow)
                    if (const qsizetype gap = text.indexOf(CELL_BLANKS); gap > 0) {
                        text.truncate(gap);
                        cut = true;
                    }
                joined.append(text, link.line, link.sameRow || apart, apart ? 2 : 1);
            }
            if (!firstCells || cut) choice.addReading(joined);
        }

    const std::vector<bool> readsAsText = linesReadingAsText(lines);
    std::vector<size_t> candidates;
    for (size_t i : withText)
        if (readsAsText[i]) candidates.push_back(i);
    for (size_t i : candidates)
        for (const ChainLink& link : followers(lines, candidates, i))
            if (!link.sameRow) choice.addWrappedNumber(i, link.line);

    // Words shared with a match: of the matches taken above, in single lines and in lines
    // read on along the page. The whole page run together would let a rule match across
    // unrelated rows (the numbers of a log run into a card number).
    QSet<QString> matchWords;
    for (const QString& piece : choice.matchTexts())
        matchWords.unite(wordsOf(piece));
    // The fixed words of the vendors' formats are the same for every key or webhook: a
    // line that shares them (a masked key, a page naming the service) shows nothing of one.
    for (const char* fixed : {"proj", "ghp", "gho", "ghu", "ghs", "ghr", "xoxb", "xoxa", "xoxp", "xoxr",
                              "xoxs", "https", "http", "hooks", "slack", "com", "services"})
        matchWords.remove(QString::fromLatin1(fixed));
    if (!matchWords.isEmpty())
        for (size_t i : withText)
            if (!choice.taken(i) && wordsOf(lines[i].text).intersects(matchWords)) choice.take(i);
    std::vector<bool> fullRows(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i)
        fullRows[i] = choice.endings()[i] != Ending::whole && choice.fullRow(i);
    return {choice.chosen(), choice.endings(), choice.misreadEnds(), choice.items(), std::move(fullRows)};
}

// The margins around a line `height` pixels high: above and below, and at the sides.
double marginAround(double height) {
    return std::max(MIN_MARGIN, MARGIN_OF_HEIGHT * height);
}
double sideMargin(double height) {
    return std::max(marginAround(height), SIDE_MARGIN_OF_HEIGHT * height);
}

// Where the rest of a value cut at the end of `line` would lie when recognition read
// nothing of it: the start of the row below, from the left edge of the text around it to
// the first text read on that row, so that with its margins it ends there. For a value of
// open length, empty when that row was read from its start or when the value's row ends
// short of the text around it (nothing wrapped); a value surely cut goes on there
// whatever recognition read. It stops above a row further down that was read.
QRect tailBelow(const std::vector<RecognizedLine>& lines, const std::vector<bool>& text, size_t line,
                Ending ending, bool fullRow, double marginHeight) {
    const QRect& box = lines[line].box;
    const double height = box.height();
    const double centre = box.center().y();
    // The value wraps inside its cell: text of another column, left of it (a side menu,
    // a table's names) or right of it (a table's dates, a side panel), neither sets the
    // left edge of the rows nor stands for the row below.
    // Flat lines (dashes around a value) bridge its cell too.
    std::vector<bool> anyText(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        anyText[i] = hasLetterOrNumber(lines[i].text);
    const auto [cellLeft, cellRight] = cellOf(lines, anyText, line);
    const auto otherColumn = [&](const QRect& other) {
        return other.right() < cellLeft - CELL_GAP * height || other.left() > cellRight + CELL_GAP * height;
    };
    int left = box.left();
    std::optional<int> right;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRect& other = lines[i].box;
        if (i == line || !text[i] || std::abs(other.center().y() - centre) >= TAIL_SEARCH_ROWS * height ||
            otherColumn(other))
            continue;
        left = std::min(left, other.left());
        right = std::max(right.value_or(other.right()), other.right());
    }
    // A key of open length wrapped only if its cell reaches the end of its block, the cells
    // anywhere on the page that start where it starts, and of the rows around it.
    if (ending == Ending::open && (!fullRow || !right || box.right() < *right - FULL_ROW_SLACK * height))
        return QRect();
    // Recognition may have lost the first character of the rows around.
    QRect tail(QPoint(int(std::floor(left - TAIL_LEFT_SLACK * height)), box.bottom() + 1),
               QPoint(int(std::ceil(box.left() + TAIL_WIDTH * height)),
                      int(std::ceil(box.top() + TAIL_BOTTOM * height))));
    // A key of open length may run on as far as its row: when recognition read nothing of
    // the row below under it, the rest is not known to end short of that.
    const bool rowBelowRead = std::any_of(lines.begin(), lines.end(), [&](const RecognizedLine& other) {
        const double dy = other.box.center().y() - centre;
        return &other != &lines[line] && text[size_t(&other - lines.data())] && !otherColumn(other.box) &&
               dy > ROW_BELOW_FROM * height && dy < ROW_BELOW_TO * height && other.box.right() >= left &&
               other.box.left() <= box.right();
    });
    if (ending == Ending::open && !rowBelowRead) tail.setRight(std::max(tail.right(), box.right()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRect& other = lines[i].box;
        if (i == line || !text[i] || !other.intersects(tail) || otherColumn(other)) continue;
        if (other.center().y() - centre >= ROW_BELOW_TO * height)
            tail.setBottom(
                std::min(tail.bottom(), int(std::floor(other.top() - 1 - marginAround(marginHeight)))));
        else if (ending == Ending::open && other.left() <= left + height)
            return QRect();              // the row below was read from its start
        else if (ending == Ending::open) // a value surely cut goes on there whatever recognition read
            tail.setRight(
                std::min(tail.right(), int(std::floor(other.left() - 1 - sideMargin(marginHeight)))));
    }
    return tail.isValid() ? tail : QRect();
}

} // namespace

std::vector<size_t> linesToRedact(const std::vector<RecognizedLine>& lines) {
    return chooseLines(lines).chosen;
}

namespace {

// `rect` widened by the margins of a line `height` pixels high, rounded outward and
// clamped to the image, with cells at least that high.
PixelationBox boxAround(const QRect& rect, const QSize& imageSize, double height) {
    const double margin = marginAround(height);
    const double side = sideMargin(height);
    const double left = std::max(0.0, std::floor(rect.x() - side));
    const double top = std::max(0.0, std::floor(rect.y() - margin));
    const double right = std::min(double(imageSize.width()), std::ceil(rect.x() + rect.width() + side));
    const double bottom = std::min(double(imageSize.height()), std::ceil(rect.y() + rect.height() + margin));
    PixelationBox box;
    if (right > left && bottom > top)
        box.rect = QRect(int(left), int(top), int(right - left), int(bottom - top));
    box.cellSize = std::max({MIN_CELL, box.rect.width() / CELLS_ACROSS, height});
    return box;
}

} // namespace

PixelationBox redactionBox(const QRect& lineBox, const QSize& imageSize) {
    return boxAround(lineBox, imageSize, lineBox.height());
}

namespace {

bool onOneRowClose(const PixelationBox& a, const PixelationBox& b) {
    const int overlap = std::min(a.rect.bottom(), b.rect.bottom()) - std::max(a.rect.top(), b.rect.top()) + 1;
    const int lower = std::min(a.rect.height(), b.rect.height());
    if (overlap * 2 < lower) return false;
    const int gap = std::max(a.rect.left(), b.rect.left()) - std::min(a.rect.right(), b.rect.right()) - 1;
    return gap <= ROW_GAP_CLOSED * std::max(a.rect.height(), b.rect.height());
}

// Where characters [from, to) of a line lie, its box shared out evenly among its
// characters.
QRectF characterSpan(const RecognizedLine& line, qsizetype from, qsizetype to) {
    const double each = line.box.width() / double(std::max<qsizetype>(1, line.text.size()));
    return QRectF(line.box.x() + from * each, line.box.y(), (to - from) * each, line.box.height());
}

// Whether two items are one: their places overlap by at least half the smaller along
// both axes (the same item read again, not a neighbour on its row).
bool sameItem(const RedactionItem& a, const RedactionItem& b) {
    for (const QRectF& x : a.place)
        for (const QRectF& y : b.place) {
            const QRectF common = x & y;
            if (!common.isEmpty() && common.width() >= 0.5 * std::min(x.width(), y.width()) &&
                common.height() >= 0.5 * std::min(x.height(), y.height()))
                return true;
        }
    return false;
}

} // namespace

void RedactionFindings::add(const RedactionFindings& more) {
    for (const PixelationBox& box : more.boxes)
        if (std::none_of(boxes.begin(), boxes.end(),
                         [&](const PixelationBox& b) { return b.rect == box.rect; }))
            boxes.push_back(box);
    for (const RedactionItem& item : more.items) {
        // An item found again joins the one found before, and joins together any it
        // overlaps.
        RedactionItem merged = item;
        for (auto it = items.begin(); it != items.end();) {
            if (!sameItem(*it, merged)) {
                ++it;
                continue;
            }
            merged.place.insert(merged.place.end(), it->place.begin(), it->place.end());
            it = items.erase(it);
        }
        items.push_back(std::move(merged));
    }
}

int RedactionFindings::itemCount(const QSize& imageSize) const {
    const QRectF image(QPointF(0, 0), QSizeF(imageSize));
    return int(std::count_if(items.begin(), items.end(), [&](const RedactionItem& item) {
        return std::any_of(item.place.begin(), item.place.end(),
                           [&](const QRectF& r) { return r.intersects(image); });
    }));
}

RedactionFindings findRedactions(const std::vector<RecognizedLine>& lines, const QSize& imageSize) {
    const LineChoiceResult choice = chooseLines(lines);
    RedactionFindings found;
    // Recognition boxes a line without its descenders or ascenders tightly: margins are
    // at least those of the page's usual line.
    std::vector<int> textHeights;
    for (const RecognizedLine& line : lines)
        if (hasLetterOrNumber(line.text)) textHeights.push_back(line.box.height());
    double usual = 0;
    if (!textHeights.empty()) {
        std::nth_element(textHeights.begin(), textHeights.begin() + qsizetype(textHeights.size() / 2),
                         textHeights.end());
        usual = textHeights[textHeights.size() / 2];
    }
    std::vector<QRect> lineBoxes;
    std::vector<double> heights;
    for (size_t line : choice.chosen) {
        const double height = std::max<double>(lines[line].box.height(), usual);
        QRect box = lines[line].box;
        // A character's width more after a misread last digit.
        if (choice.misreadEnds[line]) box.setRight(box.right() + int(std::ceil(height)));
        lineBoxes.push_back(box);
        heights.push_back(height);
    }
    const std::vector<bool> text = linesReadingAsText(lines);
    for (size_t line : choice.chosen)
        if (choice.endings[line] != Ending::whole)
            if (const QRect tail = tailBelow(lines, text, line, choice.endings[line], choice.fullRows[line],
                                             std::max<double>(lines[line].box.height(), usual));
                !tail.isEmpty()) {
                lineBoxes.push_back(tail);
                heights.push_back(std::max<double>(lines[line].box.height(), usual));
            }

    RedactionFindings items;
    for (const std::vector<ItemSpan>& spans : choice.items) {
        RedactionItem item;
        for (const ItemSpan& span : spans)
            item.place.push_back(characterSpan(lines[span.line], span.from, span.to));
        items.add({{}, {item}});
    }
    found.items = std::move(items.items);

    std::vector<PixelationBox>& boxes = found.boxes;
    for (size_t n = 0; n < lineBoxes.size(); ++n) {
        PixelationBox box = boxAround(lineBoxes[n], imageSize, heights[n]);
        if (box.rect.isEmpty()) continue;
        // A box close beside others on its row takes them in, at the place of the first.
        size_t place = boxes.size();
        for (;;) {
            const auto other = std::find_if(boxes.begin(), boxes.end(), [&](const PixelationBox& b) {
                return b.rect != box.rect && onOneRowClose(b, box);
            });
            if (other == boxes.end()) break;
            box.rect |= other->rect;
            box.cellSize = std::max({box.cellSize, other->cellSize, box.rect.width() / CELLS_ACROSS});
            place = std::min(place, size_t(other - boxes.begin()));
            boxes.erase(other);
        }
        const bool known = std::any_of(boxes.begin(), boxes.end(),
                                       [&](const PixelationBox& b) { return b.rect == box.rect; });
        if (!known) boxes.insert(boxes.begin() + qsizetype(std::min(place, boxes.size())), box);
    }
    return found;
}

std::vector<PixelationBox> redactionBoxes(const std::vector<RecognizedLine>& lines, const QSize& imageSize) {
    return findRedactions(lines, imageSize).boxes;
}
