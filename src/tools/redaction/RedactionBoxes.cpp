#include "tools/redaction/RedactionBoxes.h"

#include "tools/redaction/SensitiveText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr double MIN_MARGIN = 2;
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
constexpr double TAIL_SEARCH_ROWS = 4;
// A row is full when it ends within this many line heights of the text around it.
constexpr double FULL_ROW_SLACK = 1.5;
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
    std::vector<Origin> origin;     // per character
    // Per character: a blank was taken out just before it, or it is a mark read as a letter.
    std::vector<bool> joinedBefore;

    // A line after the first joins without a blank (a value wrapped onto the next row) or
    // with one (a row that recognition read as pieces); its first character starts a new
    // piece, so that a label never makes a token with the line before it.
    void append(const QString& part, size_t line, bool blank = false) {
        if (blank && !text.isEmpty()) {
            text.append(u' ');
            origin.push_back(origin.back());
            joinedBefore.push_back(false);
        }
        const bool join = !text.isEmpty() && !blank;
        for (qsizetype i = 0; i < part.size(); ++i) {
            text.append(part[i]);
            origin.push_back({line, i});
            joinedBefore.push_back(join && i == 0);
        }
    }
};

// The positions of the single blanks between two token characters.
std::vector<qsizetype> strayBlanks(const QString& t) {
    std::vector<qsizetype> blanks;
    for (qsizetype i = 1; i + 1 < t.size(); ++i)
        if (t[i] == u' ' && isTokenCharacter(t[i - 1]) && isTokenCharacter(t[i + 1])) blanks.push_back(i);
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
        takenOut = false;
    }
    return out;
}

// The reading with each mark that recognition puts in place of a token's letter
// ("}", ")", "!", "/", ...: anything but a letter, a digit, a blank, punctuation of
// prose or a separator the rules rely on, between two letters or digits) read as a
// letter. None when there is no
// such mark.
std::optional<Reading> withMarksAsLetters(const Reading& reading) {
    static const QString KEPT = QStringLiteral("@._-:,;");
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

bool bridgesTakenOutBlank(const Reading& reading, const SensitiveMatch& match) {
    for (qsizetype i = match.start; i < match.start + match.length; ++i)
        if (reading.joinedBefore[size_t(i)]) return true;
    return false;
}

// Whether a match holds a piece between taken-out blanks of at least MIN_MIXED_PIECE
// characters with letters and digits: what tells a broken token from words run together.
bool holdsMixedPiece(const Reading& reading, const SensitiveMatch& match) {
    qsizetype pieceLength = 0;
    bool letter = false, digit = false;
    const qsizetype end = match.start + match.length;
    for (qsizetype i = match.start; i <= end; ++i) {
        if (i == end || (i > match.start && reading.joinedBefore[size_t(i)])) {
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
// The rules of open length (indices into sensitivePatterns()).
enum : int { AI_KEY = 2, CODE_TOKEN = 4, CHAT_TOKEN = 5, WEB_TOKEN = 8, WEBHOOK = 10, LONG_TOKEN = 12 };

std::vector<SensitiveMatch> misreadTokens(const QString& text) {
    std::vector<SensitiveMatch> matches;
    qsizetype start = -1;
    bool upper = false, digit = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inRun = i < text.size() && text[i].isLetterOrNumber();
        if (inRun) {
            if (start < 0) start = i;
            upper = upper || text[i].isUpper();
            digit = digit || text[i].isDigit();
            continue;
        }
        if (start >= 0 && i - start >= MIN_MISREAD_TOKEN && digit && upper)
            matches.push_back({start, i - start, MISREAD_TOKEN});
        start = -1;
        upper = digit = false;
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
            {MISREAD_ADDRESS, make(R"([A-Z0-9._%+-]+[^\s\w@]?@[^\s\w@]?[A-Z0-9-]{2,}(?:\.[A-Z-]*)*)", true)},
            {KEY_BODY, make(R"([A-Za-z0-9+/]{40,}={0,2})", false)},
            {MISREAD_PREFIX, make(R"([a-z]?[o0]x[baprs][-~_ ]?\d{6,}[A-Za-z0-9-]*)", true)},
            {MISREAD_PREFIX, make(R"(\bg[hn][pousr][-_ ][A-Za-z0-9_]{16,})", true)},
            {MISREAD_PREFIX, make(R"(\b[s5]k[-~_ ][A-Za-z0-9_-]{12,})", true)},
            {MISREAD_NUMBER, make(R"(\b\d{3}-\d{2}-\d{3}|\(?\b\d{3}\)?[-. ]\d{3}[-. ]\d{3})", false)},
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
    case MISREAD_MARKER: return piece.contains(u"KEY", Qt::CaseInsensitive) ? Ending::whole : Ending::cut;
    case MISREAD_ADDRESS: return addressEnding.match(piece.toString()).hasMatch() ? Ending::whole : Ending::cut;
    case MISREAD_TOKEN:
    case MISREAD_PREFIX:
    case KEY_BODY:
    case AI_KEY:
    case CODE_TOKEN:
    case CHAT_TOKEN:
    case WEB_TOKEN:
    case WEBHOOK:
    case LONG_TOKEN: return Ending::open;
    default: return Ending::whole;
    }
}

// Whether what is left of a token rule's match once label words are taken off still has
// the rule's length and its mix of letters and digits (capitals for a misread key).
bool keepsTokenShape(int pattern, QStringView piece) {
    if (piece.size() < tokenMinimum(pattern)) return false;
    if (tokenMinimum(pattern) == 0) return true;
    bool letter = false, upper = false, digit = false;
    for (QChar c : piece) {
        letter = letter || c.isLetter();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
    }
    return digit && (pattern == MISREAD_TOKEN ? upper : letter);
}

class LineChoice {
  public:
    explicit LineChoice(const std::vector<RecognizedLine>& lines)
        : lines_(lines)
        , taken_(lines.size(), false)
        , endings_(lines.size(), Ending::whole) {}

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

    void take(size_t line) {
        if (taken_[line]) return;
        taken_[line] = true;
        chosen_.push_back(line);
    }
    bool taken(size_t line) const { return taken_[line]; }
    const std::vector<size_t>& chosen() const { return chosen_; }
    const std::vector<Ending>& endings() const { return endings_; }

  private:
    // Matches of a mended reading count when they bridge a mend and, for the token
    // rules, hold a real token piece: words of a sentence run together never count. A
    // label word that a join ran into a match is no part of it.
    void addMatches(const Reading& reading, bool mended, std::vector<size_t>& found) const {
        for (const SensitiveMatch& match : redactionMatches(reading.text)) {
            if (mended) {
                if (!bridgesTakenOutBlank(reading, match)) continue;
                if (tokenMinimum(match.pattern) > 0 && !holdsMixedPiece(reading, match)) continue;
            }
            qsizetype start = match.start, end = match.start + match.length;
            trimLabelWords(reading, start, end);
            if (!keepsTokenShape(match.pattern, QStringView(reading.text).mid(start, end - start))) continue;
            for (qsizetype i = start; i < end; ++i)
                found.push_back(reading.origin[size_t(i)].line);
            const Reading::Origin& last = reading.origin[size_t(end - 1)];
            if (last.index + 1 == lines_[last.line].text.size()) {
                const Ending ending = endingOf(match.pattern, QStringView(reading.text).mid(start, end - start));
                endings_[last.line] = std::max(endings_[last.line], ending);
            }
        }
    }

    // Whether characters [from, to) of a reading are a short word of letters alone that
    // stands between blanks in its line beside other text ("try" of "try 6582…"), or
    // before a colon ("Address: 1840…").
    bool isLabelWord(const Reading& reading, qsizetype from, qsizetype to) const {
        if (to - from >= MIN_MIXED_PIECE) return false;
        const size_t line = reading.origin[size_t(from)].line;
        for (qsizetype i = from; i < to; ++i)
            if (!reading.text[i].isLetter() || reading.origin[size_t(i)].line != line) return false;
        const QString& text = lines_[line].text;
        const qsizetype first = reading.origin[size_t(from)].index, last = reading.origin[size_t(to - 1)].index;
        if (last - first != to - from - 1) return false;
        static const QString AFTER_WORD = QStringLiteral(" :,;");
        const bool standsAlone = (first == 0 || text[first - 1] == u' ') &&
                                 (last + 1 == text.size() || AFTER_WORD.contains(text[last + 1]));
        return standsAlone && text.trimmed().size() > to - from;
    }

    // Leaves out the label words before a match and ends it at the first label word
    // inside it: what follows a label belongs to its own row.
    void trimLabelWords(const Reading& reading, qsizetype& start, qsizetype& end) const {
        const auto nextJoin = [&](qsizetype from) {
            qsizetype i = from + 1;
            while (i < end && !reading.joinedBefore[size_t(i)])
                ++i;
            return i;
        };
        while (start < end && isLabelWord(reading, start, nextJoin(start)))
            start = nextJoin(start);
        for (qsizetype piece = start; piece < end; piece = nextJoin(piece))
            if (piece > start && isLabelWord(reading, piece, nextJoin(piece))) {
                end = piece;
                break;
            }
    }

    const std::vector<RecognizedLine>& lines_;
    std::vector<bool> taken_;
    std::vector<size_t> chosen_;
    mutable std::vector<Ending> endings_; // of the matches that run to each line's last character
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
constexpr double ROW_BELOW_FROM = 0.6;  // centre distances, in line heights
constexpr double ROW_BELOW_TO = 2.6;
constexpr double SAME_ROW = 0.5;
constexpr double SAME_ROW_GAP = 4;

bool hasLetterOrNumber(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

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
std::vector<ChainLink> followers(const std::vector<RecognizedLine>& lines, const std::vector<size_t>& candidates,
                                 size_t i) {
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
    return !before.isEmpty() && !after.isEmpty() && isTokenCharacter(before.back()) && isTokenCharacter(after.front());
}

// Every chain of two or more lines to read as one: neighbours in recognition order, and
// walks along the page from each line. A chain goes past two lines only while each joint
// continues a token.
std::vector<Chain> neighbourChains(const std::vector<RecognizedLine>& lines, const std::vector<size_t>& withText,
                                   const std::vector<bool>& text) {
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
    for (size_t n = 0; n + 1 < withText.size(); ++n)
        keep({{withText[n], false}, {withText[n + 1], false}});
    const std::function<void(Chain&)> walk = [&](Chain& chain) {
        if (chain.size() >= 2) keep(chain);
        if (chain.size() >= MAX_CHAIN) return;
        const size_t last = chain.back().line;
        for (const ChainLink& link : next[last]) {
            if (std::any_of(chain.begin(), chain.end(), [&](const ChainLink& l) { return l.line == link.line; }))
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
    for (const Chain& chain : neighbourChains(lines, withText, linesReadingAsText(lines))) {
        Reading joined;
        for (const ChainLink& link : chain)
            joined.append(lines[link.line].text, link.line, link.sameRow);
        choice.addReading(joined);
    }

    QStringList texts;
    for (size_t i : withText)
        texts.append(lines[i].text);
    QSet<QString> matchWords;
    for (const QString& piece : sensitiveMatches(texts.join(u' ')))
        matchWords.unite(wordsOf(piece));
    if (!matchWords.isEmpty())
        for (size_t i : withText)
            if (!choice.taken(i) && wordsOf(lines[i].text).intersects(matchWords)) choice.take(i);
    return {choice.chosen(), choice.endings()};
}

// Where the rest of a value cut at the end of `line` would lie when recognition read
// nothing of it: the start of the row below, from the left edge of the text around it.
// For a value of open length, empty when a recognised line lies there or when the row
// ends short of the text around it (nothing wrapped).
QRect tailBelow(const std::vector<RecognizedLine>& lines, const std::vector<bool>& text, size_t line,
                Ending ending) {
    const QRect& box = lines[line].box;
    const double height = box.height();
    const double centre = box.center().y();
    int left = box.left();
    std::optional<int> right;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRect& other = lines[i].box;
        if (i == line || !text[i] ||
            std::abs(other.center().y() - centre) >= TAIL_SEARCH_ROWS * height)
            continue;
        left = std::min(left, other.left());
        right = std::max(right.value_or(other.right()), other.right());
    }
    if (ending == Ending::open && (!right || box.right() < *right - FULL_ROW_SLACK * height)) return QRect();
    const QRect tail(QPoint(left, box.bottom() + 1),
                     QPoint(int(std::ceil(box.left() + TAIL_WIDTH * height)),
                            int(std::ceil(box.top() + TAIL_BOTTOM * height))));
    // A value surely cut goes on there whatever recognition made of it.
    if (ending == Ending::cut) return tail;
    for (size_t i = 0; i < lines.size(); ++i)
        if (text[i] && tail.contains(lines[i].box.center())) return QRect();
    return tail;
}

} // namespace

std::vector<size_t> linesToRedact(const std::vector<RecognizedLine>& lines) {
    return chooseLines(lines).chosen;
}

PixelationBox redactionBox(const QRect& lineBox, const QSize& imageSize) {
    const double height = lineBox.height();
    const double margin = std::max(MIN_MARGIN, MARGIN_OF_HEIGHT * height);
    const double side = std::max(margin, SIDE_MARGIN_OF_HEIGHT * height);
    const double left = std::max(0.0, std::floor(lineBox.x() - side));
    const double top = std::max(0.0, std::floor(lineBox.y() - margin));
    const double right = std::min(double(imageSize.width()), std::ceil(lineBox.x() + lineBox.width() + side));
    const double bottom =
        std::min(double(imageSize.height()), std::ceil(lineBox.y() + lineBox.height() + margin));
    PixelationBox box;
    if (right > left && bottom > top)
        box.rect = QRect(int(left), int(top), int(right - left), int(bottom - top));
    box.cellSize = std::max({MIN_CELL, box.rect.width() / CELLS_ACROSS, height});
    return box;
}

namespace {

bool onOneRowClose(const PixelationBox& a, const PixelationBox& b) {
    const int overlap = std::min(a.rect.bottom(), b.rect.bottom()) - std::max(a.rect.top(), b.rect.top()) + 1;
    const int lower = std::min(a.rect.height(), b.rect.height());
    if (overlap * 2 < lower) return false;
    const int gap = std::max(a.rect.left(), b.rect.left()) - std::min(a.rect.right(), b.rect.right()) - 1;
    return gap <= ROW_GAP_CLOSED * std::max(a.rect.height(), b.rect.height());
}

} // namespace

std::vector<PixelationBox> redactionBoxes(const std::vector<RecognizedLine>& lines, const QSize& imageSize) {
    const LineChoiceResult choice = chooseLines(lines);
    std::vector<QRect> lineBoxes;
    for (size_t line : choice.chosen)
        lineBoxes.push_back(lines[line].box);
    const std::vector<bool> text = linesReadingAsText(lines);
    for (size_t line : choice.chosen)
        if (choice.endings[line] != Ending::whole)
            if (const QRect tail = tailBelow(lines, text, line, choice.endings[line]); !tail.isEmpty())
                lineBoxes.push_back(tail);

    std::vector<PixelationBox> boxes;
    for (const QRect& lineBox : lineBoxes) {
        PixelationBox box = redactionBox(lineBox, imageSize);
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
    return boxes;
}
