#pragma once
// Rows as read: a reading of one or more recognised lines as one text, with where each
// character came from; the ways recognition's slips in a token are mended; and the
// rules redaction runs on a reading (the sensitive-text rules and what recognition leaves
// of their values). Pure; any thread.
#include "platform/TextRecognizer.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "tools/redaction/SensitiveText.h"

namespace redaction {

bool isTokenCharacter(QChar c);

// A long-token match made by taking blanks out must hold a piece at least this long
// that mixes letters and digits: words of a sentence run together never count.
constexpr qsizetype MIN_MIXED_PIECE = 8;
// A piece of at most this many characters shows nothing of a value worth reading: a join
// that only adds one to a match that is sensitive without it is no wrap.
constexpr qsizetype MAX_STRAY_PIECE = 3;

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

// A row of bullets that masks the middle of a key is read as a run of round letters
// and marks ("eeceeseee", "+++e+ee"); no key or digest holds such a run.
bool isMasked(QStringView piece);
// Whether characters [start, end) of a mended reading take out a blank beside an "@".
bool takesAtBlank(const Reading& reading, qsizetype start, qsizetype end);
// Every way a broken token may be mended: marks read as letters, and each run of
// neighbouring stray blanks taken out, and all of them at once.
std::vector<Reading> mendedReadings(const Reading& reading);
// Whether the character at `i` starts the next row of a chain, read on without a blank.
bool isRowJoin(const Reading& reading, qsizetype i);
// Whether characters [start, end) hold a mend: a blank taken out or a mark read as a letter.
bool bridgesMend(const Reading& reading, qsizetype start, qsizetype end);
// Whether a match holds a piece between taken-out blanks of at least MIN_MIXED_PIECE
// characters with letters and digits: what tells a broken token from words run together.
bool holdsMixedPiece(const Reading& reading, qsizetype start, qsizetype end);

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
// A network address with one of its dots lost ("10.200.21794"); not a date written
// with dots ("12.03.2024").
constexpr int MISREAD_IPV4 = -7;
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

// Whether values of a rule may go on to the next row.
bool canWrap(int pattern);
// The matches of the sensitive-text rules and of what recognition leaves of their values.
std::vector<SensitiveMatch> redactionMatches(const QString& text);
// The shortest run each token rule accepts (0: not a token rule).
qsizetype tokenMinimum(int pattern);

// How a match that runs to the end of its line may go on: not at all (an address, a
// number), on the row below when the row is full (a key or token of open length), or
// surely (a marker or an address cut short).
enum class Ending { whole, open, cut };

Ending endingOf(int pattern, QStringView piece);

// Whether what is left of a token rule's match once label words are taken off still has
// the rule's length and its mix of letters and digits (capitals for a misread key).
bool keepsTokenShape(int pattern, QStringView piece);
// Whether `text` still holds a match of rule `pattern` in the rule's shape.
bool holdsRule(int pattern, const QString& text);
bool holdsAnyRule(const QString& text);
// Whether a piece reads as a word of a sentence: letters in the case prose writes them
// ("street", "Thursday"), or a number of at most three digits ("42").
bool isProseWord(QStringView piece);
bool mixesLettersAndDigits(QStringView piece);

// The lines with each blank taken out whose gap between word boxes is far narrower than
// the page's word spacing: recognition breaks a long token where two of its characters
// stand a little apart ("RrMmyfLQJ6ld3qqqTy LUVuaJ Iws3qwY1"), and its pieces would each
// fall short of the rule's length. Lines without word boxes, or whose blanks do not
// match their words, stay as read.
std::vector<RecognizedLine> withNarrowBlanksClosed(const std::vector<RecognizedLine>& lines);

} // namespace redaction
