#pragma once
// Which recognised lines of a capture hold sensitive text, and the boxes that hide them.
// Pure; any thread. Boxes are in the image's own pixels, origin top left, y down (the
// recogniser's space).
#include "platform/TextRecognizer.h"

#include <QRect>
#include <QRectF>
#include <QSize>

#include <vector>

// One box to make unreadable and the side of its square cells, in pixels.
struct PixelationBox {
    QRect rect;
    double cellSize = 8;
    bool operator==(const PixelationBox&) const = default;
};

// The indices of the lines to hide, each once: first the lines that hold sensitive text
// on their own, then the lines that a match overlaps when neighbouring lines are read as
// one (a value wrapped over them), then every line sharing a word of three or more
// characters with any of those matches. Lines without text are never taken. Neighbours are lines next to each
// other in recognition order where they also lie so on the page, and along the page: the next piece to the
// right on a row (joined with a blank) and the pieces that start the row below (joined without one), up to
// four lines while each joint continues a token. Only a value that may go on to the next row (a token or
// key, a web token, a webhook or e-mail address, a private-key marker, a card number broken between its
// groups of four or more digits) is read on to the row below, and only from the end of its row to the start
// of the next within its block; from a row that ends short of its block only when nothing is found without
// the row below and that row adds more than the short pieces of a clock or a word. A row ends at the end of
// its cell: text further right past a gap (a table's next column, a side panel, a time beside a bubble) is
// another cell, which neither stops a value from wrapping nor runs into it. A phone number that a bubble
// wraps at one of its blanks is read on, with that blank, to the row below in the same cell.
//
// A blank far narrower than the page's word spaces (measured between the word boxes) parts
// no words: it is taken out before any rule runs. A row read on below a value lies in the
// value's column: a side menu's entry or a line of another column between the two rows is
// no part of it. A value fills its row before it goes on, and one that ends its row short
// of the row above is whole there. Masked values (a card's last digits, an address's
// bullets), an organisation's id and the name of a setting ("REGION=") are no secrets.
//
// Recognition misreads tokens, so each reading is also tried mended: with the single
// blanks between token characters taken out (and a blank beside an "@" where an address is
// then whole), and with marks inside a run of letters and digits ("}", ")", "/") read as
// letters. A shell's prompt ("ann@build-01:~$") is no address, and a key shown masked (its
// bullets read as a run of round letters) no key; a vendor's fixed words ("ghp", "proj",
// "hooks") shared with a match hide no other line. Besides the rules, the lines keep what recognition
// leaves of a secret: a run of 20 or more letters and digits with three or more capitals
// and a digit (a key whose prefix or length was misread), a vendor's key prefix misread, a private-key
// marker cut short, an address without its ending or with a stray mark at its "@", a
// number with its last digit misread, and an encoded key's body lines. A label word
// ("try", "use") that a join runs into a token is no part of it, nor are the words of a
// sentence that taking blanks out runs into it, nor what a join to another row adds
// where the value did not wrap (the row above ends short of its block, or the words
// below are short and more text follows them on their row), nor a capitalised word read
// as a line of its own before a token ("Token", "Number"). A digest counts at the length
// it was written: an "l" or "I" that recognition reads beside a "1" is not counted. The
// words of a private-key marker are the same for every key and hide no other line.
std::vector<size_t> linesToRedact(const std::vector<RecognizedLine>& lines);

// The box that hides one line: its box widened above and below by the larger of 3 pixels
// and 15 % of its height and at the sides by the larger of that and half its height,
// rounded outward to whole pixels and clamped to the image. The cells are at least the
// line's height, so that no cell shows a whole character.
PixelationBox redactionBox(const QRect& lineBox, const QSize& imageSize);

// One item found: where its characters lie in each line it covers (the line's box shared
// out evenly among the line's characters).
struct RedactionItem {
    std::vector<QRectF> place;
};

// What one or more readings of a picture found: the boxes to pixelate and the distinct
// items they hide.
struct RedactionFindings {
    std::vector<PixelationBox> boxes;
    std::vector<RedactionItem> items;

    // Adds the boxes not already here, and the items: one that overlaps an item here by
    // half the smaller along both axes is the same item (read twice, or by two rules)
    // and joins it; two items side by side on one row stay two.
    void add(const RedactionFindings& more);
    // The items that lie at least partly in an image of `imageSize`.
    int itemCount(const QSize& imageSize) const;
};

// The boxes of redactionBoxes() and the items they hide: each match once (the least of it
// that holds its rule), merged with the matches that overlap it. A line taken only for a
// word it shares with a match is hidden but no item of its own.
RedactionFindings findRedactions(const std::vector<RecognizedLine>& lines, const QSize& imageSize);

// The boxes of linesToRedact(lines), in that order, without empty or repeated boxes.
// Boxes on one row less than one and a half box heights apart become one box, in the
// place of the first. Margins are at least those of the page's usual line. When a value
// runs to the end of its line, the start of the row below, left of any text read there,
// is hidden too: always for a value surely cut (a marker without its last word, an
// address without its ending), and for a key or token of open length when its row is as
// full as the rows around it and the row below was not read from its start; as far as
// the value's row reaches when nothing of the row below was read under it. Text of
// another column (a side menu, a table's next column) is no part of those rows.
std::vector<PixelationBox> redactionBoxes(const std::vector<RecognizedLine>& lines, const QSize& imageSize);
