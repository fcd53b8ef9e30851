#include "tools/redaction/RedactionBoxes.h"

#include "tools/redaction/SensitiveText.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double MIN_MARGIN = 2;
constexpr double MARGIN_OF_HEIGHT = 0.15;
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

    // A line after the first joins without a blank; its first character starts a new
    // piece, so that a label never makes a token with the line before it.
    void append(const QString& part, size_t line) {
        const bool join = !text.isEmpty();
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

// Runs of letters and digits, with both, that could be a key whose prefix or length
// recognition misread: shorter than the long-token rule asks, and not needed by it.
constexpr qsizetype MIN_MISREAD_TOKEN = 20;
constexpr int MISREAD_TOKEN = -1;

std::vector<SensitiveMatch> misreadTokens(const QString& text) {
    std::vector<SensitiveMatch> matches;
    qsizetype start = -1;
    bool letter = false, digit = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inRun = i < text.size() && text[i].isLetterOrNumber();
        if (inRun) {
            if (start < 0) start = i;
            letter = letter || text[i].isLetter();
            digit = digit || text[i].isDigit();
            continue;
        }
        if (start >= 0 && i - start >= MIN_MISREAD_TOKEN && letter && digit)
            matches.push_back({start, i - start, MISREAD_TOKEN});
        start = -1;
        letter = digit = false;
    }
    return matches;
}

std::vector<SensitiveMatch> redactionMatches(const QString& text) {
    std::vector<SensitiveMatch> matches = sensitiveMatchRanges(text);
    const std::vector<SensitiveMatch> misread = misreadTokens(text);
    matches.insert(matches.end(), misread.begin(), misread.end());
    return matches;
}

class LineChoice {
  public:
    explicit LineChoice(const std::vector<RecognizedLine>& lines)
        : taken_(lines.size(), false) {}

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

  private:
    // Matches of a mended reading count when they bridge a mend and, for the token
    // rules, hold a real token piece: words of a sentence run together never count.
    static void addMatches(const Reading& reading, bool mended, std::vector<size_t>& found) {
        for (const SensitiveMatch& match : redactionMatches(reading.text)) {
            if (mended) {
                if (!bridgesTakenOutBlank(reading, match)) continue;
                const bool token = match.pattern == longTokenPattern() || match.pattern == MISREAD_TOKEN;
                if (token && !holdsMixedPiece(reading, match)) continue;
            }
            for (qsizetype i = match.start; i < match.start + match.length; ++i)
                found.push_back(reading.origin[size_t(i)].line);
        }
    }

    std::vector<bool> taken_;
    std::vector<size_t> chosen_;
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

} // namespace

std::vector<size_t> linesToRedact(const std::vector<RecognizedLine>& lines) {
    LineChoice choice(lines);
    std::vector<size_t> withText;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].text.isEmpty()) withText.push_back(i);

    for (size_t i : withText) {
        Reading single;
        single.append(lines[i].text, i);
        choice.addReading(single);
    }
    for (size_t n = 0; n + 1 < withText.size(); ++n) {
        Reading pair;
        pair.append(lines[withText[n]].text, withText[n]);
        pair.append(lines[withText[n + 1]].text, withText[n + 1]);
        choice.addReading(pair);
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
    return choice.chosen();
}

PixelationBox redactionBox(const QRect& lineBox, const QSize& imageSize) {
    const double height = lineBox.height();
    const double margin = std::max(MIN_MARGIN, MARGIN_OF_HEIGHT * height);
    const double left = std::max(0.0, std::floor(lineBox.x() - margin));
    const double top = std::max(0.0, std::floor(lineBox.y() - margin));
    const double right = std::min(double(imageSize.width()), std::ceil(lineBox.x() + lineBox.width() + margin));
    const double bottom =
        std::min(double(imageSize.height()), std::ceil(lineBox.y() + lineBox.height() + margin));
    PixelationBox box;
    if (right > left && bottom > top)
        box.rect = QRect(int(left), int(top), int(right - left), int(bottom - top));
    box.cellSize = std::max({MIN_CELL, box.rect.width() / CELLS_ACROSS, height});
    return box;
}

std::vector<PixelationBox> redactionBoxes(const std::vector<RecognizedLine>& lines, const QSize& imageSize) {
    std::vector<PixelationBox> boxes;
    for (size_t line : linesToRedact(lines)) {
        const PixelationBox box = redactionBox(lines[line].box, imageSize);
        if (box.rect.isEmpty()) continue;
        const bool known = std::any_of(boxes.begin(), boxes.end(),
                                       [&](const PixelationBox& other) { return other.rect == box.rect; });
        if (!known) boxes.push_back(box);
    }
    return boxes;
}
