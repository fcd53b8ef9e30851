#include "tools/redaction/LineChoice.h"

#include "tools/redaction/PageRows.h"
#include "tools/redaction/RedactionBoxes.h"
#include "tools/redaction/WrappedValues.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace redaction {

namespace {

constexpr qsizetype MAX_CARD_DIGITS = 19;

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
            // A card holds at most 19 digits: a number whose last digits end the row
            // above ("Visa \u2022\u2022\u2022\u2022 9409") run into a card below makes more.
            qsizetype from = start, to = end, digits = 0;
            const auto inRun = [&](qsizetype i) {
                return reading.text[i].isDigit() || reading.text[i] == u' ' || reading.text[i] == u'-';
            };
            while (from > 0 && inRun(from - 1))
                --from;
            while (to < reading.text.size() && inRun(to))
                ++to;
            for (qsizetype i = from; i < to; ++i)
                digits += reading.text[i].isDigit() ? 1 : 0;
            if (digits > MAX_CARD_DIGITS) return Wrap::no;
        }
        // A value that wrapped on to a row and ends it short of the row above is whole
        // there: the setting on the next row is no part of it.
        for (qsizetype j = k - 1; j > start; --j)
            if (isRowJoin(reading, j)) {
                const size_t above = reading.origin[size_t(j - 1)].line;
                if (lines_[last.line].box.right() < lines_[above].box.right() - FULL_ROW_SLACK * height)
                    return Wrap::no;
                break;
            }
        if (endsFullRow(last.line)) return Wrap::yes;
        // A value fills its row before it goes on: a row that ends well short of the row
        // below it (a table's column of ids, "#368261" above "INV-2025-6844") wrapped nothing.
        if (lines_[last.line].box.right() < lines_[below].box.right() - FULL_ROW_SLACK * height)
            return Wrap::no;
        return Wrap::ifNeeded;
    }

    // Whether characters [from, to) of a reading are a word of letters alone, short or
    // written as prose writes it, that stands between blanks in its line beside other
    // text ("try" of "try 6582…"), or before a colon ("Address: 1840…").
    // `ownLine` also takes a capitalised word that is a line of its own before a token.
    bool isLabelWord(const Reading& reading, qsizetype from, qsizetype to, bool leading = false,
                     bool ownLine = false) const {
        if (isSettingName(reading, from, to)) return true;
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

    // Whether characters [from, to) of a reading are the name of a setting that starts its
    // row ("REGION=", "MAX_UPLOAD_MB=" of an env file): what follows the "=" is its value,
    // and no value of the row above runs on into the name.
    bool isSettingName(const Reading& reading, qsizetype from, qsizetype to) const {
        const size_t line = reading.origin[size_t(from)].line;
        const QString& text = lines_[line].text;
        if (reading.origin[size_t(from)].index != 0) return false;
        bool letter = false;
        for (qsizetype i = from; i < to; ++i) {
            const QChar c = reading.text[i];
            if (reading.origin[size_t(i)].line != line || reading.origin[size_t(i)].index != i - from ||
                !(c.isUpper() || c.isDigit() || c == u'_'))
                return false;
            letter = letter || c.isLetter();
        }
        const qsizetype after = to - from;
        return letter && after < text.size() && text[after] == u'=';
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

} // namespace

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
    const PageCells cells(lines);
    for (size_t i : candidates)
        for (const ChainLink& link : followers(lines, cells, candidates, i))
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
                              "xoxs", "https", "http", "hooks", "slack", "com", "services",
                              // A domain's ending names no one: "org" of an address is no org id.
                              "org", "net", "edu", "gov", "info"})
        matchWords.remove(QString::fromLatin1(fixed));
    if (!matchWords.isEmpty())
        for (size_t i : withText)
            if (!choice.taken(i) && wordsOf(lines[i].text).intersects(matchWords)) choice.take(i);
    std::vector<bool> fullRows(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i)
        fullRows[i] = choice.endings()[i] != Ending::whole && choice.fullRow(i);
    return {choice.chosen(), choice.endings(), choice.misreadEnds(), choice.items(), std::move(fullRows)};
}

} // namespace redaction

std::vector<size_t> linesToRedact(const std::vector<RecognizedLine>& lines) {
    return redaction::chooseLines(redaction::withNarrowBlanksClosed(lines)).chosen;
}
