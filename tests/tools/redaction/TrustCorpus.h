/*
 * Turns a PictureSpec into a picture whose text positions are known to the pixel, then measures
 * how much of that text can still be read after redaction. makePicture seeds one ItemMaker,
 * drawScene picks the layout function for the scene, and that function draws through a Painter,
 * which appends a copy of each item it draws, with its ink rectangles, to Picture::items. A framed
 * picture has those rectangles moved along with its image into the mockup. attack compares the
 * finished picture with a redacted copy and its boxes, so all three must share one pixel grid. The
 * values come from one generator in call order, so adding or reordering a make call shifts the
 * values after it.
 */
#pragma once
// A seeded corpus of phone-screen-like pictures with planted sensitive items and
// decoys, and the attack that tries to read the items back from a redacted copy. Used
// by the redaction trust test and the trust benchmark. Needs a QGuiApplication.
#include "platform/TesseractTextRecognizer.h"
#include "style/MockupRenderer.h"
#include "tools/redaction/RedactionBoxes.h"
#include "tools/redaction/SensitiveText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace trust {

// The grid draws the first five; the held-out pictures draw the rest, layouts the rules
// were never tuned on: prose with values inside sentences, a dense page of small rows,
// two values on one row, values that end their row above a row of prose, values
// right-aligned above a row holding a date, tokens wrapped in a terminal above its
// status rows, a desktop admin page with a side menu, and grouped numbers of a fact sheet
// and a receipt.
enum class Scene {
    // The order of the first five matters: grid() casts a number from 0 to 4 to Scene, so
    // settings, chat, terminal, form and wrappedTokens must keep the values 0 to 4. A new scene
    // belongs after them.
    settings,
    chat,
    terminal,
    form,
    wrappedTokens,
    prose,
    dense,
    contacts,
    keysEndingRows,
    rightAligned,
    terminalStatus,
    adminPage,
    factSheet,
    keysTable,
    chatWraps,
    adminColumns,
    contactCards,
    userTable,
    terminalSession,
    billingTable,
    envFile,
    releaseNotes,
    slideDeck,
    mailClient,
    passwordVault
};

// Scenes drawn on a desktop's page rather than a phone's screen.
inline bool isDesktop(Scene scene) {
    // The answer decides both the canvas in makePicture, 1280 by 800 instead of 390 by 844, and
    // the side margin in Painter. Table layouts need the wide one: at 14 pixels the last column of
    // drawUserTable starts at 698, far beyond a phone's edge.
    return scene == Scene::adminPage || scene == Scene::keysTable || scene == Scene::adminColumns ||
           scene == Scene::contactCards || scene == Scene::userTable || scene == Scene::billingTable ||
           scene == Scene::slideDeck || scene == Scene::mailClient || scene == Scene::passwordVault;
}

inline const char* sceneName(Scene scene) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a scene added without a name.
    switch (scene) {
    case Scene::settings:
        return "settings";
    case Scene::chat:
        return "chat";
    case Scene::terminal:
        return "terminal";
    case Scene::form:
        return "form";
    case Scene::wrappedTokens:
        return "wrapped";
    case Scene::prose:
        return "prose";
    case Scene::dense:
        return "dense";
    case Scene::contacts:
        return "contacts";
    case Scene::keysEndingRows:
        return "keys-ending-rows";
    case Scene::rightAligned:
        return "right-aligned";
    case Scene::terminalStatus:
        return "terminal-status";
    case Scene::adminPage:
        return "admin-page";
    case Scene::factSheet:
        return "fact-sheet";
    case Scene::keysTable:
        return "keys-table";
    case Scene::chatWraps:
        return "chat-wraps";
    case Scene::adminColumns:
        return "admin-columns";
    case Scene::contactCards:
        return "contact-cards";
    case Scene::userTable:
        return "user-table";
    case Scene::terminalSession:
        return "terminal-session";
    case Scene::billingTable:
        return "billing-table";
    case Scene::envFile:
        return "env-file";
    case Scene::releaseNotes:
        return "release-notes";
    case Scene::slideDeck:
        return "slide-deck";
    case Scene::mailClient:
        return "mail-client";
    case Scene::passwordVault:
        return "password-vault";
    }
    // Reached only when the value matches none of the cases above.
    return "";
}

// The font files the pictures are drawn in, each from a package in scripts/deps.txt:
// loaded by file, so that no picture depends on the faces a machine has by default.
namespace fonts {
// The paths are absolute: on a machine that keeps a package elsewhere, familyOf gives an empty
// family for its files and the text is drawn in whatever face Qt falls back to.
inline const QString DEJAVU_SANS = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const QString DEJAVU_SERIF = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
inline const QString DEJAVU_MONO = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
inline const QString LIBERATION_SANS =
    QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
inline const QString LIBERATION_SERIF =
    QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
inline const QString LIBERATION_MONO =
    QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
inline const QString NOTO_SANS = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
inline const QString NOTO_SERIF = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf");
inline const QString NOTO_MONO = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf");
inline const QString FREE_SANS = QStringLiteral("/usr/share/fonts/truetype/freefont/FreeSans.ttf");
inline const QString FREE_MONO = QStringLiteral("/usr/share/fonts/truetype/freefont/FreeMono.ttf");
inline const QString NIMBUS_SANS =
    QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
} // namespace fonts

// The family of a font file, loaded into the application once; empty when the file
// cannot be loaded.
inline QString familyOf(const QString& file) {
    // The lock is held through the load as well as the lookup, so two threads asking for the same
    // file cannot both register it.
    static QMutex mutex;
    static QHash<QString, QString> known;
    QMutexLocker lock(&mutex);
    // A failed load is remembered too, as an empty family, so a file that is missing on the first
    // request is not tried again in this process.
    if (const auto it = known.constFind(file); it != known.constEnd()) return *it;
    // addApplicationFont returns -1 on failure, for which the list of families is empty; value(0)
    // then gives an empty string where indexing would be out of range.
    const QString family =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file)).value(0);
    known.insert(file, family);
    return family;
}

// The spec lists fill this struct by position, so a new field belongs at the end, with a default,
// and the order of the others must stay. Entries that stop early, as those of heldOut() do, keep
// the defaults of the remaining fields.
struct PictureSpec {
    // Seeds the picture's only generator. Two specs with the same seed start from the same
    // plantedItems() list, whatever their font or size.
    quint32 seed = 1;
    Scene scene = Scene::settings;
    QString font = fonts::DEJAVU_SANS; // the font file
    // Multiplies the canvas, the margins and most paddings, but not the text size.
    int scale = 1;                     // 1x or 2x phone pixels
    // Not multiplied by scale: 24 at 2x is the same text as 12 at 1x, drawn with twice as many
    // pixels.
    int textPixels = 12;               // in picture pixels
    double contrast = 4.5;             // text against its background, WCAG ratio
    bool framed = false;               // drawn into a phone by the mockup renderer
    // drawScene uses the dark page for terminal and terminalStatus even when this is false.
    bool dark = false;                 // light text on a dark page (the later scenes)
};

// One planted piece of text: where its ink lies (one rectangle per drawn line when it
// wraps), in the picture's pixels.
struct PlantedItem {
    // The value alone, without a label drawn before it. attack takes its 4-character pieces from
    // here, so text put in here counts as something that must not be read back.
    QString text;
    QString kind;
    // Decoys are placed and recorded exactly like secrets; attack skips them, so they reach its
    // results only through the lines they share with a secret.
    bool secret = true;
    // Empty until a Painter method draws the item, and filled in the copy that goes into
    // Picture::items, not in the item passed in. The rectangles hug the glyphs rather than the
    // row, so covering an item means covering its visible shape.
    std::vector<QRect> ink;
    // Only Painter::line draws these; row and wrapped ignore them. The private key uses them for
    // its five hyphens on either side, which therefore count neither as ink nor as secret text.
    QString before, after; // drawn around the item, not part of it
};

// Must outlive the results of attack(), which point into items. The items are in drawing order,
// which is not reading order where a table draws one column after the others.
struct Picture {
    PictureSpec spec;
    QImage image;
    std::vector<PlantedItem> items;
};

// Secrets of every rule and decoys that no rule should need to hide.
class ItemMaker {
  public:
    // One maker serves a whole picture and is handed around by reference; a copy would repeat the
    // values already given out.
    explicit ItemMaker(quint32 seed)
        : random_(seed) {}

    // Takes one random number per character. The alphabet must not be empty, since the remainder
    // by its size would be undefined; a count of zero gives an empty string.
    QString chars(const char* alphabet, int count) {
        const int size = int(strlen(alphabet));
        QString out;
        for (int n = 0; n < count; ++n)
            out.append(QLatin1Char(alphabet[random_() % unsigned(size)]));
        return out;
    }
    QString digits(int count) { return chars("0123456789", count); }
    // The alphabet leaves out I, O, l, 0 and 1, which are easily confused when text is read from a
    // picture, so a misread of those shapes cannot hide a leak. 57 characters remain.
    QString alnum(int count) {
        return chars("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789", count);
    }
    QString hex(int count) {
        // Draws again until the result holds a letter, so that it never passes for a plain number.
        // That matters for the short hashes: 7 hex characters are all digits about once in 27
        // draws. A count of zero would loop for ever, as an empty string has no letter.
        QString out;
        do
            out = chars("0123456789abcdef", count);
        while (!std::any_of(out.begin(), out.end(), [](QChar c) { return c.isLetter(); }));
        return out;
    }
    // Both ends are included: number(2, 254) takes the remainder by 253 and adds 2. `from` must
    // not be above `to`; a range of zero values would divide by zero.
    int number(int from, int to) { return from + int(random_() % unsigned(to - from + 1)); }
    // Returns a reference into the list. Callers that pass a temporary vector must copy or use the
    // result within the same statement, as they do here; a reference kept longer would dangle. The
    // list must not be empty.
    template <class T> const T& pick(const std::vector<T>& list) { return list[random_() % list.size()]; }

    // Six names, two digits and four domains make 2400 addresses, so two on one page seldom
    // coincide.
    QString email() {
        static const std::vector<QString> names = {"maria.k",  "j.okafor", "lena",
                                                   "tom.berg", "priya",    "sam.ortiz"};
        static const std::vector<QString> domains = {"northwind.io", "mailbox.org", "contoso.com",
                                                     "fastmail.fm"};
        return pick(names) + digits(2) + u'@' + pick(domains);
    }
    QString ipv4() {
        return QStringLiteral("10.%1.%2.%3").arg(number(0, 255)).arg(number(0, 255)).arg(number(2, 254));
    }
    QString aiKey() { return QStringLiteral("sk-") + alnum(24); }
    QString cloudKey() { return QStringLiteral("AKIA") + chars("ABCDEFGHJKLMNPQRSTUVWXYZ234567", 16); }
    QString codeToken() { return QStringLiteral("ghp_") + alnum(30); }
    QString chatToken() { return QStringLiteral("xoxb-") + digits(10) + u'-' + alnum(14); }
    // The ranges start at 101, 10 and 1000, so the groups are 3, 2 and 4 digits wide without
    // padding. The first group stays below 666, a number that is not issued.
    QString ssn() {
        return QStringLiteral("%1-%2-%3").arg(number(101, 665)).arg(number(10, 99)).arg(number(1000, 9999));
    }
    // Area and exchange start at 201 and 200, so they need no padding; the last four digits may
    // begin with zeros, hence digits(4) rather than a number.
    QString phone() {
        return QStringLiteral("(%1) %2-%3").arg(number(201, 989)).arg(number(200, 999)).arg(digits(4));
    }
    // 16 digits starting with 4, the rest random. The check digit is not worked out, so only about
    // one in ten would pass a Luhn test.
    QString card() { return QStringLiteral("4%1 %2 %3 %4").arg(digits(3), digits(4), digits(4), digits(4)); }
    // 71 characters: 24 that are the same in each token, 22 random ones, a dot and 24 more random
    // ones. There is no blank in it, so where it is too long for a line it has to be cut inside.
    QString jwt() { return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJ") + alnum(22) + u'.' + alnum(24); }
    // The same text in every picture. The hyphens around it are added in plantedItems().
    QString privateKey() { return QStringLiteral("BEGIN RSA PRIVATE KEY"); }
    // 52 characters, of which only 16 are random. The fixed part belongs to the item's text as
    // well, so reading back a piece of the host counts as a leak just as a piece of the random
    // part does.
    QString webhook() {
        return QStringLiteral("https://hooks.slack.com/services/T") +
               chars("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 8) + QStringLiteral("/B") +
               chars("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 8);
    }
    QString longToken() { return hex(40); }
    // Addresses with long names and hyphenated domains, as in a company's directory.
    QString longEmail() {
        // The results are 29 to 43 characters long and hold no blank, so in a narrow cell or
        // bubble they are cut inside the address, often near a hyphen or a dot that is part of it.
        static const std::vector<QString> names = {"m.yamaguchi", "s.abernathy",  "oluwaseun.a",
                                                   "k.lindqvist", "r.fitzgerald", "t.nakamura-ellis"};
        static const std::vector<QString> domains = {"brightwater-supplies.com", "quillpost.co.uk",
                                                     "harbourline-freight.net", "orchard-labs.io"};
        return pick(names) + digits(2) + u'@' + pick(domains);
    }
    QString projectKey() { return QStringLiteral("sk-proj-") + alnum(40); }
    QString digest() { return hex(64); }
    // The same number in the ways people write it.
    QString anyPhone() {
        const QString area = QString::number(number(201, 989)), exchange = QString::number(number(200, 999)),
                      line = digits(4);
        // One of four styles with equal chance; the default stands for 3 and lets each path return
        // a value. All four keep the last four digits together.
        switch (number(0, 3)) {
        case 0:
            return QStringLiteral("(%1) %2-%3").arg(area, exchange, line);
        case 1:
            return QStringLiteral("+1 %1 %2 %3").arg(area, exchange, line);
        case 2:
            return QStringLiteral("%1.%2.%3").arg(area, exchange, line);
        default:
            return QStringLiteral("%1-%2-%3").arg(area, exchange, line);
        }
    }
    // Decoys.
    QString orderNumber() { return digits(12); }
    // A key shown with its middle masked, as a console lists keys already issued.
    QString maskedKey() {
        // Only the prefix and the last four characters are letters or digits. The 10 to 16 bullets
        // between them are neither, so the row looks like a key while showing almost none of it.
        return pick(std::vector<QString>{"sk-proj-", "ghp_", "AKIA", "xoxb-"}) +
               QString(number(10, 16), QChar(0x2022)) + alnum(4);
    }
    // One character shorter than password(), the shortest secret token without a prefix, so the
    // two test both sides of a length limit.
    QString shortToken() { return hex(31); }
    // Values of the pages of everyday tools.
    QString password() {
        // Draws again until there is a digit. 8 of the 57 characters are digits, so 32 characters
        // without one turn up in fewer than one draw in a hundred.
        QString out;
        do
            out = alnum(32);
        while (!std::any_of(out.begin(), out.end(), [](QChar c) { return c.isDigit(); }));
        return out;
    }
    // Hyphens instead of the blanks of card(), so a word-wrapping layout finds no blank to break
    // it at.
    QString hyphenCard() {
        return QStringLiteral("5%1-%2-%3-%4").arg(digits(3), digits(4), digits(4), digits(4));
    }
    QString invoiceNumber() {
        // Three shapes, such as INV-2024-0137, #482913 and KD-50218: numbers that stand on a page
        // like identifiers but are decoys.
        switch (number(0, 2)) {
        case 0:
            return QStringLiteral("INV-%1-%2").arg(number(2021, 2026)).arg(digits(4));
        case 1:
            return QStringLiteral("#%1").arg(number(100000, 999999));
        default:
            return QStringLiteral("%1-%2").arg(chars("ABCDEFGHJKLMNPQRSTUVWXYZ", 2), digits(5));
        }
    }
    // The same 24 random characters as in aiKey(), so only the prefix tells this decoy from that
    // secret.
    QString orgId() { return QStringLiteral("org-") + alnum(24); }
    QString maskedEmail() {
        // The domain stays readable and the name shrinks to one letter and 3 to 6 bullets, so what
        // is left looks like an address but names nobody.
        static const std::vector<QString> domains = {"gmail.com", "outlook.com", "proton.me", "yahoo.com"};
        return chars("abcdefghijkmnoprstuvwxyz", 1) + QString(number(3, 6), QChar(0x2022)) + u'@' +
               pick(domains);
    }

  private:
    // The C++ standard fixes the numbers mt19937 gives for a seed. Reducing them with a plain
    // remainder, not with a standard distribution, keeps the results from depending on the
    // library, at the cost of a bias that does not matter here.
    std::mt19937 random_;
};

// WCAG relative luminance of one sRGB channel value and back.
inline double linear(double c) {
    // Takes a channel from 0 to 1, not 0 to 255. A page grey of 242, or 0.949, gives about 0.888.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double encoded(double l) {
    // The inverse of linear(); its threshold is the other one carried over, 0.04045 / 12.92 =
    // 0.0031308, so the two branches meet at the same colour.
    return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}
inline double luminance(QColor c) {
    // The weights add up to 1, so white gives 1, black 0, and a grey the linear value of its
    // single level. textColour relies on the last when it turns one luminance into three equal
    // channels.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
// A grey with `ratio` contrast against `background`: darker on light, lighter on dark.
inline QColor textColour(QColor background, double ratio) {
    const double lb = luminance(background);
    // WCAG contrast is (lighter + 0.05) / (darker + 0.05), solved here for the text. On white at
    // 4.5 that is 1.05 / 4.5 - 0.05 = 0.183, which encodes to grey 119. The switch at 0.18 is
    // about where black and white stand out equally, 4.6 to 1 each way, so the text takes the side
    // with more room.
    double lt = lb > 0.18 ? (lb + 0.05) / ratio - 0.05 : ratio * (lb + 0.05) - 0.05;
    // A ratio out of reach ends at black or white and falls short. The selected blue row of
    // drawPasswordVault has a luminance of about 0.14; ratio 7 would ask for 1.31, so the text
    // becomes white, at about 5.4 to 1.
    lt = std::clamp(lt, 0.0, 1.0);
    const int v = int(std::lround(encoded(lt) * 255));
    return QColor(v, v, v);
}

// A cursor that moves down the page: each text method draws at y_, records the items it drew and
// moves y_ below them. The font used for measuring and the one used for drawing must stay the
// same, or the recorded ink would not lie where the text is.
class Painter {
  public:
    // Opens a QPainter on picture.image for as long as this object lives. The image must already
    // have its size and background, and must not be replaced before the object is gone; drawScene
    // fills it first, and makePicture swaps it only after drawScene has returned.
    Painter(Picture& picture, const PictureSpec& spec)
        : picture_(picture)
        , painter_(&picture.image)
        , font_(familyOf(spec.font))
        , scale_(spec.scale)
        , contrast_(spec.contrast) {
        // A pixel size rather than a point size, so the text does not grow with the screen
        // resolution of the machine.
        font_.setPixelSize(spec.textPixels);
        // A bold or italic file shares its family's name with the regular one.
        font_.setBold(spec.font.contains(QStringLiteral("Bold")) ||
                      spec.font.contains(QStringLiteral("Demi")));
        font_.setItalic(spec.font.contains(QStringLiteral("Italic")) ||
                        spec.font.contains(QStringLiteral("Oblique")));
        // Without hinting, letter shapes and widths are not bent to the pixel grid, so the same
        // text keeps its proportions between a 1x and a 2x page.
        font_.setHintingPreference(QFont::PreferNoHinting);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
        painter_.setFont(font_);
        // For 12-pixel text this gives rows of 20 pixels, or 16 on the dense page.
        lineHeight_ = int(std::lround(spec.textPixels * (spec.scene == Scene::dense ? 1.35 : 1.7)));
        // The margin holds on both sides, since right() subtracts it too. The 260 of the admin
        // page leaves room for its 220-wide menu, so the content of a 1280-wide page runs from 260
        // to 1020.
        margin_ = (spec.scene == Scene::adminPage ? 260 : isDesktop(spec.scene) ? 40 : 16) * scale_;
        y_ = 60 * scale_;
    }

    int width() const { return picture_.image.width(); }
    int left() const { return margin_; }
    int right() const { return width() - margin_; }
    QFontMetrics metrics() const { return QFontMetrics(font_); }
    // True when fewer than three rows are left above a bottom margin of 40. On a 1x phone with
    // 20-pixel rows that is below y = 744. It is a test to make before starting an entry, not a
    // clip: an entry of more than three rows goes on below the mark.
    bool full() const { return y_ + 3 * lineHeight_ > picture_.image.height() - 40 * scale_; }

    // Changes the family only; size, weight and slant stay. QPainter keeps its own copy of the
    // font, so it has to be given the changed one, or metrics() and the drawn text would differ.
    void setFont(const QString& file) {
        font_.setFamily(familyOf(file));
        painter_.setFont(font_);
    }
    // Neither moves y_ nor records anything. It paints over what is there, so it must come before
    // the text that goes on top, which is why callers work out the number of lines first. The text
    // methods set their own pen afterwards, as this leaves none.
    void fill(QRect rect, QColor colour, int radius = 0) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
        painter_.drawRoundedRect(rect, radius, radius);
    }
    void gap(int pixels) { y_ += pixels; }
    int y() const { return y_; }

    // Draws `prefix` then `item` (when given) from x, wrapping the item at `wrapRight`
    // onto following lines. Returns the lines used.
    int line(int x, const QString& prefix, const PlantedItem* item, QColor background, int wrapRight = -1,
             QColor ink = QColor()) {
        // The default of -1 stands for the right margin.
        if (wrapRight < 0) wrapRight = right();
        // An invalid colour, the default, asks for the grey that has the picture's contrast
        // against `background`. That argument is used for nothing else here: the caller must
        // already have painted it.
        const QColor colour = ink.isValid() ? ink : textColour(background, contrast_);
        painter_.setPen(colour);
        const QFontMetrics m = metrics();
        // drawText takes the baseline, so the ascent is added to the row's top, and half the spare
        // height centres the text in the row.
        const int baseline = y_ + m.ascent() + (lineHeight_ - m.height()) / 2;
        const QString lead = prefix + (item ? item->before : QString());
        // The prefix and the item's `before` are drawn whole on the first line; only the item
        // itself wraps.
        painter_.drawText(x, baseline, lead);
        int used = 1;
        if (item) {
            // A copy, because the caller's item is const and has no ink of its own; text, kind and
            // the secret flag travel with it.
            PlantedItem placed = *item;
            int cursor = x + m.horizontalAdvance(lead);
            QString rest = item->text;
            int lineBaseline = baseline;
            while (!rest.isEmpty()) {
                int take = int(rest.size());
                // Drops characters from the end until the piece fits. It stops at one, so each
                // round uses up at least one character and the loop ends even where the column is
                // narrower than a letter.
                while (take > 1 && cursor + m.horizontalAdvance(rest.left(take)) > wrapRight)
                    --take;
                const QString part = rest.left(take);
                painter_.drawText(cursor, lineBaseline, part);
                // The bounds are relative to the point where the text starts on its baseline, so
                // they are moved by that same point.
                placed.ink.push_back(m.tightBoundingRect(part).translated(cursor, lineBaseline));
                rest = rest.mid(take);
                // Follows the last piece only, and is not measured against wrapRight.
                if (rest.isEmpty() && !item->after.isEmpty())
                    painter_.drawText(cursor + m.horizontalAdvance(part), lineBaseline, item->after);
                if (!rest.isEmpty()) {
                    // Later lines start at x, under the prefix, not under the item's first
                    // character, as a terminal or a text field wraps.
                    cursor = x;
                    lineBaseline += lineHeight_;
                    ++used;
                }
            }
            // One entry per item however many lines it took, so a wrapped secret is judged as a
            // whole.
            picture_.items.push_back(placed);
        }
        y_ += used * lineHeight_;
        return used;
    }
    // One row of plain text and items side by side, none wrapped.
    // A part with `right` set ends there (right-aligned) instead of following the one before.
    struct Part {
        QString text;
        // Borrowed: the item must live until row() returns. When it is set, `text` is ignored.
        const PlantedItem* item = nullptr;
        // -1 means unset, so that 0 remains a usable position. If both are set, `left` wins,
        // because row() applies it last.
        int right = -1;
        int left = -1; // starts there instead of following the part before
    };
    // Nothing wraps here, so a long value would run on past the margin; values that may be long go
    // through line() or wrapped(). y_ moves down by one row whatever the parts are, and callers
    // set it back to draw another column beside them.
    void row(int x, const std::vector<Part>& parts, QColor background) {
        painter_.setPen(textColour(background, contrast_));
        const QFontMetrics m = metrics();
        const int baseline = y_ + m.ascent() + (lineHeight_ - m.height()) / 2;
        int cursor = x;
        for (const Part& part : parts) {
            const QString text = part.item ? part.item->text : part.text;
            if (part.right >= 0) cursor = part.right - m.horizontalAdvance(text);
            if (part.left >= 0) cursor = part.left;
            painter_.drawText(cursor, baseline, text);
            if (part.item) {
                PlantedItem placed = *part.item;
                placed.ink.push_back(m.tightBoundingRect(text).translated(cursor, baseline));
                picture_.items.push_back(placed);
            }
            // Moves on after a pinned part too, so an unpinned part can follow it directly.
            cursor += m.horizontalAdvance(text);
        }
        y_ += lineHeight_;
    }
    // Text word-wrapped from x at `wrapRight`, as a message bubble or a table cell shows
    // it: `before`, the item (when given) and `after` as one text broken at blanks, a word
    // too long for a line broken where the line ends. Returns the lines used.
    int wrapped(int x, const QString& before, const PlantedItem* item, const QString& after,
                QColor background, int wrapRight, bool atBlanks = true) {
        painter_.setPen(textColour(background, contrast_));
        const QFontMetrics m = metrics();
        const QString text = before + (item ? item->text : QString()) + after;
        // The item's half-open range in the joined text. With "Office is " before "(415) 200 1234"
        // it is 10 to 24, and it is compared below with the range of each line.
        const qsizetype itemFrom = before.size(), itemTo = before.size() + (item ? item->text.size() : 0);
        const std::vector<std::pair<qsizetype, qsizetype>> lines = wrapLines(text, wrapRight - x, atBlanks);
        PlantedItem placed = item ? *item : PlantedItem();
        const int baseline = y_ + m.ascent() + (lineHeight_ - m.height()) / 2;
        for (size_t n = 0; n < lines.size(); ++n) {
            const auto [from, to] = lines[n];
            const int lineBaseline = baseline + int(n) * lineHeight_;
            painter_.drawText(x, lineBaseline, text.mid(from, to - from));
            // The overlap of the line with the item. A line that holds only words from before or
            // after gives an empty range and no ink.
            const qsizetype inkFrom = std::max(from, itemFrom), inkTo = std::min(to, itemTo);
            if (item && inkFrom < inkTo) {
                // Trimmed, because a blank leaves no ink; an overlap of nothing but blanks adds no
                // rectangle.
                const QString part = text.mid(inkFrom, inkTo - inkFrom).trimmed();
                // The width of the words in front of the item on this same line. It is 0 on a line
                // the item begins or continues from the left edge.
                const int cursor = x + m.horizontalAdvance(text.mid(from, inkFrom - from));
                if (!part.isEmpty())
                    placed.ink.push_back(m.tightBoundingRect(part).translated(cursor, lineBaseline));
            }
        }
        // Recorded after all lines, so its ink holds one rectangle for each line the item touches.
        if (item) picture_.items.push_back(placed);
        y_ += int(lines.size()) * lineHeight_;
        return int(lines.size());
    }
    // Where `text` breaks into lines of at most `width` pixels: at blanks, and inside a
    // word too long for a line (anywhere, as a terminal breaks its lines, when not
    // `atBlanks`). Ranges of `text`, without the blanks at the breaks.
    std::vector<std::pair<qsizetype, qsizetype>> wrapLines(const QString& text, int width,
                                                           bool atBlanks = true) const {
        const QFontMetrics m = metrics();
        std::vector<std::pair<qsizetype, qsizetype>> lines;
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = start;
            qsizetype lastBreak = -1;
            // Takes as many characters as fit, measuring the whole stretch each time, so that
            // kerning counts as it will when the line is drawn.
            while (end < text.size() && m.horizontalAdvance(text.mid(start, end - start + 1)) <= width) {
                if (text[end] == u' ') lastBreak = end;
                ++end;
            }
            // Goes back to the last blank when the line would end inside a word. With room for 8
            // equal characters, "see you at" stops at the a of "at", so the line becomes "see
            // you". When the text is used up or the next character is a blank the line stays as it
            // is, and without a blank in it the word is cut where the room ends.
            if (atBlanks && end < text.size() && text[end] != u' ' && lastBreak > start) end = lastBreak;
            // A column narrower than one character still takes one, or the loop would never end.
            if (end == start) end = start + 1;
            lines.emplace_back(start, end);
            start = end;
            // The blanks at a break belong to no line. In terminal style they are kept, and may
            // open the next line.
            while (atBlanks && start < text.size() && text[start] == u' ')
                ++start;
        }
        return lines;
    }
    // How many lines `prefix` + `item` take from x.
    int linesFor(int x, const QString& text) const {
        // Draws nothing: a box has to be painted before the text on it, so its height must be
        // known first. The edge is the page's right margin.
        const QFontMetrics m = metrics();
        // Starts at one, so an empty text still counts as a line.
        int lines = 1, cursor = x;
        for (QChar c : text) {
            const int w = m.horizontalAdvance(c);
            if (cursor + w > right()) {
                ++lines;
                cursor = x;
            }
            cursor += w;
        }
        return lines;
    }
    int lineHeight() const { return lineHeight_; }
    // Lets a layout go back to the top of a row to draw the next column. The layout must leave y_
    // below the lowest column in the end, or the next row would be drawn over this one.
    void setY(int y) { y_ = y; }

  private:
    Picture& picture_;
    QPainter painter_;
    QFont font_;
    int scale_;
    double contrast_;
    int lineHeight_ = 0;
    int margin_ = 0;
    int y_ = 0;
};

// Fills PlantedItem by position, so the order of its fields matters here and in decoy(). The ink
// stays empty until the item is drawn.
inline PlantedItem secret(const QString& text, const char* kind) {
    return {text, QString::fromLatin1(kind), true, {}, {}, {}};
}
inline PlantedItem decoy(const QString& text, const char* kind) {
    return {text, QString::fromLatin1(kind), false, {}, {}, {}};
}

// Every rule's secret, and the decoys, in a seeded order.
inline std::vector<PlantedItem> plantedItems(ItemMaker& make) {
    // A braced list is evaluated from left to right, so the values are drawn in this order, and
    // the order is the same for each seed: thirteen secrets, then two decoys. On a page that fills
    // early the entries at the end are the ones left out.
    std::vector<PlantedItem> items = {
        secret(make.email(), "e-mail"),
        secret(make.ipv4(), "IPv4"),
        secret(make.aiKey(), "AI key"),
        secret(make.cloudKey(), "cloud key"),
        secret(make.codeToken(), "code token"),
        secret(make.chatToken(), "chat token"),
        secret(make.ssn(), "SSN"),
        secret(make.phone(), "phone"),
        secret(make.jwt(), "JWT"),
        {make.privateKey(),
         QStringLiteral("private key"),
         true,
         {},
         QStringLiteral("-----"),
         QStringLiteral("-----")},
        secret(make.webhook(), "webhook"),
        secret(make.card(), "card"),
        secret(make.longToken(), "long token"),
        decoy(make.orderNumber(), "12 digits"),
        decoy(make.shortToken(), "31 characters"),
    };
    return items;
}

// A message of short sentences with values inside them; every sentence row around a
// value is a decoy.
inline void drawProse(Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    p.line(p.left(), QStringLiteral("Re: plans for the launch"), nullptr, page);
    static const std::vector<QString> sentences = {
        "Thanks for the notes on the deck.", "The venue opens at 9 on level 3.",
        "Keep this between us for now.",     "Let me know when it is done.",
        "Please rotate it after the demo.",  "I will bring the printed copies.",
        "Lunch is on me this time.",         "We moved the call to Thursday.",
    };
    // The text is built before the call, so the generator moves on even when the page is full and
    // nothing is drawn.
    const auto prose = [&](const QString& text) {
        if (p.full()) return;
        const PlantedItem row = decoy(text, "prose");
        p.line(p.left(), QString(), &row, page);
    };
    // The value sits between two plain parts on one unwrapped row. Only the value becomes an item;
    // the words around it are drawn but not recorded.
    const auto sentence = [&](const QString& before, const PlantedItem& value, const QString& after) {
        if (p.full()) return;
        p.row(p.left(), {Part{before}, Part{QString(), &value}, Part{after}}, page);
    };
    // An address that moved to the row below a sentence with a house number.
    prose(QStringLiteral("see you at %1 main street today").arg(make.number(12, 98)));
    sentence(QString(), secret(make.email(), "e-mail"), QStringLiteral(" if plans change"));
    prose(make.pick(sentences));
    sentence(QStringLiteral("Send it to "), secret(make.email(), "e-mail"), QStringLiteral(" by Friday"));
    prose(make.pick(sentences));
    sentence(QStringLiteral("Call me on "), secret(make.phone(), "phone"), QStringLiteral(" after six"));
    prose(QStringLiteral("Order %1 ships Monday.").arg(make.orderNumber()));
    sentence(QStringLiteral("The test box is "), secret(make.ipv4(), "IPv4"), QStringLiteral(" for now"));
    prose(make.pick(sentences));
    sentence(QStringLiteral("Use key "), secret(make.aiKey(), "AI key"), QString());
    prose(make.pick(sentences));
    sentence(QStringLiteral("My SSN is "), secret(make.ssn(), "SSN"), QStringLiteral(" on the form"));
    prose(make.pick(sentences));
    prose(QStringLiteral("Build %1 passed.").arg(make.shortToken().left(12)));
    sentence(QStringLiteral("Card "), secret(make.card(), "card"), QString());
    prose(make.pick(sentences));
}

// A log of small rows, about seventy to the page; a value every eighth row, the rows
// around it decoys.
inline void drawDense(Painter& p, ItemMaker& make, QColor page) {
    static const std::vector<QString> rows = {
        "worker started job",
        "retrying in 5 seconds",
        "cache warm, 312 entries",
        "request took 84 ms",
        "queue drained",
        "listening on port",
        "loaded settings from disk",
        "scheduled the next sync",
        "user signed in",
        "connection closed",
        "wrote 18 files to the archive",
    };
    // Eight values, each with the words that stand before it on its row. They are created before
    // any row is drawn, so their content does not depend on how many rows fit.
    const std::vector<std::pair<QString, PlantedItem>> values = {
        {QStringLiteral("auth token "), secret(make.codeToken(), "code token")},
        {QStringLiteral("user "), secret(make.email(), "e-mail")},
        {QStringLiteral("export AWS_KEY="), secret(make.cloudKey(), "cloud key")},
        {QStringLiteral("ssh "), secret(make.ipv4(), "IPv4")},
        {QStringLiteral("charged card "), secret(make.card(), "card")},
        {QStringLiteral("bot "), secret(make.chatToken(), "chat token")},
        {QStringLiteral("digest "), secret(make.longToken(), "long token")},
        {QStringLiteral("caller "), secret(make.phone(), "phone")},
    };
    // Seconds after 08:00:00. Each row adds 1 to 40, so the stamps only rise; 3725 prints as
    // 09:02:05.
    int clock = make.number(0, 3000);
    const auto stamp = [&] {
        clock += make.number(1, 40);
        return QStringLiteral("%1:%2:%3 ")
            .arg(8 + clock / 3600, 2, 10, QLatin1Char('0'))
            .arg(clock / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(clock % 60, 2, 10, QLatin1Char('0'));
    };
    size_t next = 0;
    for (int n = 0; !p.full(); ++n) {
        // Rows 7, 15, 23 and so on up to 63 take the eight values; later rows at that place are
        // ordinary log rows.
        const int place = n % 8;
        if (place == 7 && next < values.size()) {
            p.line(p.left(), stamp() + values[next].first, &values[next].second, page);
            ++next;
        } else {
            const QString text = stamp() + make.pick(rows) + QStringLiteral(" %1").arg(make.number(2, 9999));
            // The three rows above a value and the one below it.
            if (place >= 4 || (place == 0 && n > 0)) {
                // Places 4 to 6 are the rows above a value, and place 0 from row 8 on is the row
                // below one. Row 0 has no value above it, hence the test for n.
                const PlantedItem row = decoy(text, "log row");
                p.line(p.left(), QString(), &row, page);
            } else {
                p.line(p.left(), text, nullptr, page);
            }
        }
    }
}

// A contact list: two values on most rows, a name row above them.
inline void drawContacts(Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    p.line(p.left(), QStringLiteral("Contacts"), nullptr, page);
    static const std::vector<QString> names = {"Ada Novak, design", "Ike Mensah, sales", "Rosa Lind, support",
                                               "Hugo Varga, finance"};
    // Used in step with the names, one pair for each of the four, so the two lists must keep the
    // same length.
    const std::vector<std::pair<PlantedItem, PlantedItem>> pairs = {
        {secret(make.email(), "e-mail"), secret(make.phone(), "phone")},
        {secret(make.ipv4(), "IPv4"), secret(make.ipv4(), "IPv4")},
        {secret(make.ssn(), "SSN"), secret(make.phone(), "phone")},
        {secret(make.phone(), "phone"), secret(make.email(), "e-mail")},
    };
    for (size_t n = 0; n < pairs.size() && !p.full(); ++n) {
        const PlantedItem name = decoy(names[n], "name");
        p.line(p.left(), QString(), &name, page);
        // Both values lie on one row with three blanks between them. The parts point into `pairs`,
        // which outlives the call.
        p.row(p.left(),
              {Part{QString(), &pairs[n].first}, Part{QStringLiteral("   ")},
               Part{QString(), &pairs[n].second}},
              page);
        const PlantedItem note =
            decoy(QStringLiteral("Member since %1").arg(make.number(2009, 2024)), "note");
        p.line(p.left(), QString(), &note, page);
        p.gap(p.lineHeight() / 2);
    }
}

// Keys shown right-aligned, so that each ends its row, under a label and above a row of
// prose that recognition reads.
inline void drawKeysEndingRows(Painter& p, ItemMaker& make, QColor page) {
    p.line(p.left(), QStringLiteral("Developer keys"), nullptr, page);
    static const std::vector<QString> captions = {"Last used 2 days ago from a laptop",
                                                  "Created in March, never used", "Rotates every ninety days",
                                                  "Shared with the build robot"};
    const std::vector<PlantedItem> keys = {
        secret(make.aiKey(), "AI key"),         secret(make.codeToken(), "code token"),
        secret(make.chatToken(), "chat token"), secret(make.longToken(), "long token"),
        secret(make.cloudKey(), "cloud key"),
    };
    for (const PlantedItem& key : keys) {
        if (p.full()) break;
        p.line(p.left(), QStringLiteral("Access key"), nullptr, page);
        // The start that makes the key end at the right margin. A key wider than the page starts
        // at the left margin instead, and line() wraps it.
        const int x = std::max(p.left(), p.right() - p.metrics().horizontalAdvance(key.text));
        p.line(x, QString(), &key, page);
        const PlantedItem caption = decoy(make.pick(captions), "caption");
        p.line(p.left(), QString(), &caption, page);
        p.gap(p.lineHeight() / 2);
    }
}

// A day of the last few years, written year first or day first.
inline QString dayOf(ItemMaker& make, bool dayFirst) {
    // Days stop at 28, so each month gets a valid date without knowing its length. 7 March 2024
    // comes out as 07/03/2024 or 2024-03-07.
    const int year = make.number(2019, 2027), month = make.number(1, 12), day = make.number(1, 28);
    if (dayFirst)
        return QStringLiteral("%1/%2/%3")
            .arg(day, 2, 10, QLatin1Char('0'))
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(year);
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Settings rows with a label at the left and the value at the right edge, each above a
// row with a date.
inline void drawRightAligned(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int scale = picture.spec.scale;
    p.line(p.left(), QStringLiteral("Network & identity"), nullptr, page);
    const std::vector<std::tuple<QString, PlantedItem, QString>> rows = {
        {QStringLiteral("IP address"), secret(make.ipv4(), "IPv4"), QStringLiteral("Expires ")},
        {QStringLiteral("Social security"), secret(make.ssn(), "SSN"), QStringLiteral("Joined ")},
        {QStringLiteral("Router"), secret(make.ipv4(), "IPv4"), QStringLiteral("Lease renewed ")},
        {QStringLiteral("Email"), secret(make.email(), "e-mail"), QStringLiteral("Verified ")},
        {QStringLiteral("Phone"), secret(make.phone(), "phone"), QStringLiteral("Added ")},
        {QStringLiteral("Tax ID"), secret(make.ssn(), "SSN"), QStringLiteral("Filed ")},
    };
    // The card is white, and the rows on it pass this colour rather than the page's, so their
    // contrast is reckoned against what lies behind them.
    const QColor card = Qt::white;
    for (const auto& [label, value, dateLabel] : rows) {
        if (p.full()) break;
        // Two rows high, for the value and the date beneath it, and painted before either.
        p.fill(QRect(p.left() - 6 * scale, p.y(), p.right() - p.left() + 12 * scale, 2 * p.lineHeight()),
               card, 8 * scale);
        // The value is pinned by its right edge, so values of any width end at the same place, 6
        // pixels inside the margin at 1x.
        p.row(p.left() + 6 * scale, {Part{label}, Part{QString(), &value, p.right() - 6 * scale}}, card);
        const PlantedItem date = decoy(dateLabel + dayOf(make, false), "date");
        p.line(p.left() + 6 * scale, QString(), &date, card);
        p.gap(p.lineHeight() / 2);
    }
    const PlantedItem version =
        decoy(QStringLiteral("Version 17.%1.1 (21E%2)").arg(make.number(0, 6)).arg(make.number(100, 999)),
              "version");
    p.line(p.left(), QString(), &version, page);
}

// A terminal in which tokens wrap at its width, each followed by the rows a deploy
// prints.
inline void drawTerminalStatus(Painter& p, ItemMaker& make, QColor page) {
    // The AI key gets 16 more characters, 43 in all, so that it takes more of the terminal's width
    // than the usual 27.
    const std::vector<std::pair<QString, PlantedItem>> runs = {
        {QStringLiteral("$ export DEPLOY_TOKEN="), secret(make.longToken(), "long token")},
        {QStringLiteral("Using token "), secret(make.jwt(), "JWT")},
        {QStringLiteral("$ gh auth login --with-token "), secret(make.codeToken(), "code token")},
        {QStringLiteral("notify: "), secret(make.webhook(), "webhook")},
        {QStringLiteral("$ export OPENAI_API_KEY="), secret(make.aiKey() + make.alnum(16), "AI key")},
    };
    for (const auto& [prompt, token] : runs) {
        if (p.full()) break;
        // line() cuts the token at the margin without regard to words, and its remainder starts
        // under the prompt. The two decoy rows follow directly, with no gap, so they sit close
        // under the token's last piece.
        p.line(p.left(), prompt, &token, page);
        const PlantedItem lastRun = decoy(QStringLiteral("Last run: ") + dayOf(make, true), "date");
        p.line(p.left(), QString(), &lastRun, page);
        const PlantedItem status =
            decoy(QStringLiteral("Status: %1 OK in %2 ms").arg(200).arg(make.number(40, 900)), "status");
        p.line(p.left(), QString(), &status, page);
    }
}

// A desktop admin page: a side menu, and credentials each under a name and above the day
// it was updated.
inline void drawAdminPage(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int scale = picture.spec.scale;
    p.fill(QRect(0, 0, 220 * scale, picture.image.height()), QColor(232, 234, 240));
    // The menu and the credentials share the same rows, so y is remembered, the menu drawn first,
    // and y put back.
    const int top = p.y();
    p.setY(top + 2 * p.lineHeight());
    for (const char* entry : {"Dashboard", "Users", "Secrets", "Billing", "Audit log", "Settings"}) {
        const PlantedItem menu = decoy(QString::fromLatin1(entry), "menu");
        // The text is matched to the panel's grey, not to the page, since that is what lies behind
        // it.
        p.line(24 * scale, QString(), &menu, QColor(232, 234, 240));
        p.gap(p.lineHeight());
    }
    p.setY(top);
    p.line(p.left(), QStringLiteral("API credentials"), nullptr, page);
    p.gap(p.lineHeight());
    const std::vector<std::pair<QString, PlantedItem>> credentials = {
        {QStringLiteral("Deploy token"), secret(make.codeToken(), "code token")},
        {QStringLiteral("Billing webhook"), secret(make.webhook(), "webhook")},
        {QStringLiteral("Model key"), secret(make.aiKey(), "AI key")},
        {QStringLiteral("Storage key"), secret(make.cloudKey(), "cloud key")},
        {QStringLiteral("Release digest"), secret(make.longToken(), "long token")},
        {QStringLiteral("Support inbox"), secret(make.email(), "e-mail")},
    };
    for (const auto& [name, value] : credentials) {
        if (p.full()) break;
        p.line(p.left(), name, nullptr, page);
        // "Copy" is pinned to the right margin on the value's own row, so the row has words far
        // beyond the value.
        p.row(p.left() + 16 * scale,
              {Part{QString(), &value}, Part{QStringLiteral("Copy"), nullptr, p.right()}}, page);
        const PlantedItem updated = decoy(QStringLiteral("Updated ") + dayOf(make, true), "date");
        p.line(p.left() + 16 * scale, QString(), &updated, page);
        p.gap(p.lineHeight() / 2);
    }
    // A web token wrapped in a narrow panel beside the menu.
    if (!p.full()) {
        p.line(p.left(), QStringLiteral("Session"), nullptr, page);
        const PlantedItem session = secret(make.jwt(), "JWT");
        // Wraps 360 pixels from the left margin, not at the page's edge; with the indent of 16
        // that leaves a column 344 pixels wide at 1x.
        p.line(p.left() + 16 * scale, QString(), &session, page, p.left() + 360 * scale);
        const PlantedItem updated = decoy(QStringLiteral("Updated ") + dayOf(make, true), "date");
        p.line(p.left() + 16 * scale, QString(), &updated, page);
    }
}

// A fact sheet of grouped numbers above a contact, and a receipt.
inline void drawFactSheet(Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    // The first group has no padding and the others are filled to three digits, giving numbers
    // such as 7 045 312. With blanks between digit groups they resemble a phone or card number
    // while being decoys.
    const auto grouped = [&](int groups) {
        QString out = QString::number(make.number(1, 999));
        for (int n = 1; n < groups; ++n)
            out += QStringLiteral(" %1").arg(make.number(0, 999), 3, 10, QLatin1Char('0'));
        return out;
    };
    p.line(p.left(), QStringLiteral("Country facts"), nullptr, page);
    // The list is built in full before the first row is drawn, so the numbers come from the
    // generator in the order written.
    for (const QString& fact :
         {QStringLiteral("Population ") + grouped(3),
          QStringLiteral("Area ") + grouped(3) + QStringLiteral(" km2"),
          QStringLiteral("Households ") + grouped(3), QStringLiteral("Median income ") + grouped(2)}) {
        const PlantedItem row = decoy(fact, "grouped number");
        p.line(p.left(), QString(), &row, page);
    }
    const PlantedItem press = secret(make.email(), "e-mail");
    p.row(p.left(), {Part{QStringLiteral("Press ")}, Part{QString(), &press}}, page);
    const PlantedItem hotline = secret(make.phone(), "phone");
    p.row(p.left(), {Part{QStringLiteral("Hotline ")}, Part{QString(), &hotline}}, page);
    p.gap(p.lineHeight());
    p.line(p.left(), QStringLiteral("Receipt"), nullptr, page);
    const PlantedItem card = secret(make.card(), "card");
    p.row(p.left(), {Part{QStringLiteral("Card ")}, Part{QString(), &card}}, page);
    // Receipt rows full of digits directly under a real card number: a date with a time, six
    // digits, two groups of four, and an amount. None of them is a secret.
    for (const QString& line :
         {QStringLiteral("Date ") + dayOf(make, false) + QStringLiteral(" 14:%1").arg(make.number(10, 59)),
          QStringLiteral("Auth code %1").arg(make.number(100000, 999999)),
          QStringLiteral("Terminal %1 %2").arg(make.number(1000, 9999)).arg(make.number(1000, 9999)),
          QStringLiteral("Total %1.%2").arg(make.number(5, 300)).arg(make.number(10, 99))}) {
        const PlantedItem row = decoy(line, "receipt row");
        p.line(p.left(), QString(), &row, page);
    }
}

// The later scenes: values wrapped inside a table's cell or a column whose row goes on to
// the right, numbers wrapped at a blank inside a message, long addresses, user@host
// prompts and masked keys among the decoys. Desktop pages unless said otherwise.

// A table of keys: a name, the key wrapped inside its cell, the day it was made, when it
// was last used and its state; keys shown masked in rows of their own.
inline void drawKeysTable(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    // Columns are measured in text sizes, so the table keeps its proportions. At 14 pixels they
    // start at 40, 194, 558, 670 and 796, and keys wrap at 530. At 20 pixels the table ends at
    // 1240, just on the right margin of a 1280-wide page.
    const int px = picture.spec.textPixels;
    const int name = p.left(), key = name + 11 * px, keyRight = key + 24 * px;
    const int created = keyRight + 2 * px, used = created + 8 * px, state = used + 9 * px;
    p.line(p.left(), QStringLiteral("API keys"), nullptr, page);
    p.gap(p.lineHeight() / 2);
    // The headings are pinned through `left`, the fourth field of Part, so they line up with the
    // cells below; the -1 before it leaves `right` unset.
    p.row(name,
          {Part{QStringLiteral("Name")}, Part{QStringLiteral("Key"), nullptr, -1, key},
           Part{QStringLiteral("Created"), nullptr, -1, created},
           Part{QStringLiteral("Last used"), nullptr, -1, used},
           Part{QStringLiteral("Status"), nullptr, -1, state}},
          page);
    const QColor rule = page.lightness() > 128 ? QColor(210, 212, 218) : QColor(60, 62, 68);
    // Some keys are lengthened so that they need more than one line in the cell: the secrets have
    // 40 to 71 characters.
    std::vector<std::pair<QString, PlantedItem>> rows = {
        {QStringLiteral("Deploy bot"), secret(make.codeToken() + make.alnum(6), "code token")},
        {QStringLiteral("Old console"), decoy(make.maskedKey(), "masked key")},
        {QStringLiteral("Model access"), secret(make.projectKey(), "AI key")},
        {QStringLiteral("Release sign"), secret(make.digest(), "long token")},
        {QStringLiteral("Alerts"), secret(make.webhook() + make.alnum(12), "webhook")},
        {QStringLiteral("Staging"), decoy(make.maskedKey(), "masked key")},
        {QStringLiteral("Chat bot"), secret(make.chatToken() + make.alnum(10), "chat token")},
        {QStringLiteral("Session"), secret(make.jwt(), "JWT")},
    };
    for (const auto& [label, value] : rows) {
        if (p.full()) break;
        // A line one pixel high, 2 pixels above the row. It is drawn before the row's text.
        p.fill(QRect(name, p.y() - 2, state + 6 * px - name, 1), rule);
        const int top = p.y();
        const PlantedItem labelItem = decoy(label, "name");
        const PlantedItem day = decoy(dayOf(make, make.number(0, 1) == 1), "date");
        const PlantedItem last = decoy(make.pick(std::vector<QString>{"2 hours ago", "Never", "Yesterday",
                                                                      "5 days ago", "Mar 3, 14:20"}),
                                       "last used");
        // Follows from the value: a masked key is shown as revoked, a full one as active.
        const PlantedItem status =
            decoy(value.secret ? QStringLiteral("Active") : QStringLiteral("Revoked"), "status");
        p.row(name,
              {Part{QString(), &labelItem}, Part{QString(), &day, -1, created},
               Part{QString(), &last, -1, used}, Part{QString(), &status, -1, state}},
              page);
        // The short cells are drawn first, on the top line; then y goes back and the key is
        // wrapped in its own cell. The order matters: wrapped() leaves y below the key's last
        // line, and row() after it would leave y just one row down, so the next entry would cover
        // the key.
        p.setY(top);
        p.wrapped(key, QString(), &value, QString(), page, keyRight);
        p.gap(p.lineHeight() / 2);
    }
}

// A chat: numbers that a bubble wraps at one of their blanks, long addresses, keys and a
// webhook wrapped inside bubbles with the time beside them, and prose bubbles around.
// A phone screen.
inline void drawChatWraps(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int scale = picture.spec.scale;
    const bool dark = page.lightness() < 128;
    const QColor incoming = dark ? QColor(44, 44, 48) : QColor(229, 229, 234);
    const QColor outgoing = dark ? QColor(20, 60, 120) : QColor(214, 232, 255);
    p.line(p.left(), QStringLiteral("Messages"), nullptr, page);
    // Measured in the same font the bubbles are drawn in, so breakingAfter can place a bubble's
    // edge between two words.
    const QFontMetrics m = p.metrics();
    // Whose bubble was drawn last. It flips at the start of each bubble, so the sides alternate.
    bool mine = false;
    const auto bubble = [&](const QString& before, const PlantedItem* item, const QString& after,
                            int wrapRight, bool time) {
        // Returns before the flip and before the time is drawn, so a full page changes nothing
        // more.
        if (p.full()) return;
        mine = !mine;
        const QColor colour = mine ? outgoing : incoming;
        const int x = mine ? p.left() + p.width() / 6 : p.left() + 10 * scale;
        const int top = p.y();
        // The asked-for edge holds only within the bubble's own limit: outgoing ones end near the
        // right margin, incoming ones a sixth of the page short of it.
        const int right = std::min(wrapRight, mine ? p.right() - 10 * scale : p.right() - p.width() / 6);
        // Counted by the same wrapLines, with the same width, that wrapped() uses below, so the
        // bubble is exactly as many rows high as its text.
        const int lines =
            int(p.wrapLines(before + (item ? item->text : QString()) + after, right - x).size());
        p.fill(QRect(x - 8 * scale, top, right - x + 16 * scale, lines * p.lineHeight() + 4), colour,
               12 * scale);
        p.wrapped(x, before, item, after, colour, right);
        if (time) {
            const PlantedItem stamp =
                decoy(QStringLiteral("%1:%2").arg(make.number(8, 22)).arg(make.number(10, 59)), "time");
            // The time goes beside the bubble's first line, so y is taken back to the top and
            // afterwards restored to below the bubble. The bubble reaches 8 pixels past `right` at
            // 1x, so 14 leaves a gap of 6.
            const int y = p.y();
            p.setY(top);
            p.row(right + 14 * scale, {Part{QString(), &stamp}}, page);
            p.setY(y);
        }
        p.gap(p.lineHeight() / 2 + 4);
    };
    // A bubble whose first line ends just after `first` (the words before the break).
    const auto breakingAfter = [&](const QString& first, const QString& next) {
        // Runs as an argument of bubble(), before `mine` flips there, so the sides are the other
        // way round here: when the last bubble was an outgoing one, the next is incoming and
        // starts at the left.
        const int x = mine ? p.left() + 10 * scale : p.left() + p.width() / 6;
        // The edge lies half a word past the end of `first`, so `first` fits and `next` does not.
        // With "(415)" as the end of `first` and "200-1234" as `next`, the line breaks at the
        // blank inside the number, and the item gets two ink rectangles.
        return x + m.horizontalAdvance(first) + m.horizontalAdvance(QStringLiteral(" ") + next) / 2;
    };
    const auto prose = [&](const QString& text) {
        const PlantedItem row = decoy(text, "message");
        bubble(QString(), &row, QString(), p.right(), false);
    };
    prose(QStringLiteral("Are we still on for Friday?"));
    {
        const QString area = QString::number(make.number(201, 989)),
                      exchange = QString::number(make.number(200, 999)), line = make.digits(4);
        const PlantedItem number = secret(QStringLiteral("(%1) %2-%3").arg(area, exchange, line), "phone");
        const QString before = QStringLiteral("Hi! My new number is ");
        bubble(before, &number, QStringLiteral(", the old one is gone"),
               breakingAfter(before + QStringLiteral("(%1)").arg(area), exchange + u'-' + line), false);
    }
    prose(QStringLiteral("Got it, saving it now"));
    {
        const QString area = QString::number(make.number(201, 989)),
                      exchange = QString::number(make.number(200, 999)), line = make.digits(4);
        const PlantedItem number = secret(QStringLiteral("(%1) %2 %3").arg(area, exchange, line), "phone");
        const QString before = QStringLiteral("Office is ");
        // Here the break comes after the exchange, so only the last four digits go down to the
        // second line.
        bubble(before, &number, QStringLiteral(" after nine"),
               breakingAfter(before + QStringLiteral("(%1) %2").arg(area, exchange), line), false);
    }
    {
        const QString area = QString::number(make.number(201, 989)),
                      exchange = QString::number(make.number(200, 999)), line = make.digits(4);
        const PlantedItem number = secret(QStringLiteral("+1 %1 %2 %3").arg(area, exchange, line), "phone");
        const QString before = QStringLiteral("or my cell ");
        // And here after the area code, so that the country code and the area stand alone on the
        // first line.
        bubble(before, &number, QStringLiteral(" any time"),
               breakingAfter(before + QStringLiteral("+1 %1").arg(area), exchange), false);
    }
    prose(QStringLiteral("Thanks! See you at 6 in the lobby"));
    {
        const PlantedItem address = secret(make.longEmail(), "e-mail");
        bubble(QStringLiteral("mail me at "), &address, QString(), p.right(), false);
    }
    {
        const PlantedItem key = secret(make.projectKey(), "AI key");
        // Wraps a quarter of the page before the margin, which leaves room for the time at the
        // side.
        bubble(QStringLiteral("key: "), &key, QString(), p.right() - p.width() / 4, true);
    }
    prose(QStringLiteral("Rotate it after the demo please"));
    {
        const PlantedItem hook = secret(make.webhook(), "webhook");
        bubble(QString(), &hook, QString(), p.right() - p.width() / 4, true);
    }
    {
        const PlantedItem address = secret(make.longEmail(), "e-mail");
        bubble(QStringLiteral("cc "), &address, QStringLiteral(" too"), p.right(), false);
    }
    prose(QStringLiteral("Will do, talk tomorrow"));
}

// A desktop admin page in two columns: credentials wrapped in the main column, and a side
// panel whose rows go on beside them.
inline void drawAdminColumns(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int px = picture.spec.textPixels;
    // The main column is 34 text sizes wide and the panel starts 3 further on, so words of the
    // panel stand on the same rows as the wrapped values.
    const int mainRight = p.left() + 34 * px, panel = mainRight + 3 * px;
    const bool dark = page.lightness() < 128;
    // Starts one text size left of the panel's words and runs to the page's edge, over the full
    // height.
    p.fill(QRect(panel - px, 0, picture.image.width() - panel + px, picture.image.height()),
           dark ? QColor(36, 38, 44) : QColor(232, 234, 240));
    p.line(p.left(), QStringLiteral("Integrations"), nullptr, page);
    p.gap(p.lineHeight() / 2);
    // These values are longer than the cells of the other pages hold: the webhook has 68
    // characters, the bot token 44 and the digest 64.
    const std::vector<std::pair<QString, PlantedItem>> values = {
        {QStringLiteral("Incoming webhook"), secret(make.webhook() + make.alnum(16), "webhook")},
        {QStringLiteral("Service key"), secret(make.projectKey(), "AI key")},
        {QStringLiteral("Release digest"), secret(make.digest(), "long token")},
        {QStringLiteral("Bot token"), secret(make.chatToken() + make.alnum(14), "chat token")},
        {QStringLiteral("Support"), secret(make.longEmail(), "e-mail")},
    };
    const std::vector<QString> panelRows = {"Last used", "2 hours ago", "Owner",    "platform team", "Region",
                                            "eu-west-1", "Created",     "Rotation", "every 90 days"};
    size_t next = 0;
    for (const auto& [label, value] : values) {
        if (p.full()) break;
        p.line(p.left(), label, nullptr, page);
        const int top = p.y();
        const int used = p.wrapped(p.left(), QString(), &value, QString(), page, mainRight);
        const int after = p.y();
        p.setY(top);
        // One row more than the value took, so the panel has words beside each of its lines and
        // beside the row after it.
        for (int n = 0; n < used + 1; ++n) {
            const QString entry = panelRows[next % panelRows.size()];
            ++next;
            // `next` has already moved on, so the fourth, eighth and twelfth entries, and so on,
            // carry a date. It is not reset between credentials, so the panel's entries go round
            // independently of them.
            const PlantedItem row = decoy(
                entry + (next % 4 == 0 ? QStringLiteral(" ") + dayOf(make, true) : QString()), "side panel");
            p.row(panel, {Part{QString(), &row}}, page);
        }
        // The panel went on below the value, so the note starts under whichever ended lower.
        p.setY(std::max(after, p.y()));
        const PlantedItem note =
            decoy(make.pick(std::vector<QString>{"Shown once, copy it now", "Used by the nightly job",
                                                 "Rotate after each release"}),
                  "note");
        p.wrapped(p.left(), QString(), &note, QString(), page, mainRight);
        p.gap(p.lineHeight() / 2);
    }
}

// Contact cards two to a row: name, role, address (wrapped at the card's edge when long),
// phone and a note; the card beside goes on along each row.
inline void drawContactCards(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    const int px = picture.spec.textPixels;
    // Measured in text sizes, with 3 between the cards: at 16 pixels a card is 352 wide and the
    // second one starts at 440.
    const int cardWidth = 22 * px;
    const bool dark = page.lightness() < 128;
    const QColor card = dark ? QColor(40, 42, 48) : Qt::white;
    p.line(p.left(), QStringLiteral("Directory"), nullptr, page);
    static const std::vector<QString> names = {"Mika Yamaguchi", "Sam Abernathy",   "Oluwaseun Adeyemi",
                                               "Kaj Lindqvist",  "Rhea Fitzgerald", "Tomo Nakamura",
                                               "Ines Duarte",    "Luca Bellini"};
    static const std::vector<QString> roles = {"Head of design", "Sales, west",    "Support lead",
                                               "Finance",        "Field engineer", "Office manager"};
    // Takes the names in twos. The full-page test is made once for a pair, so a card never stands
    // without its neighbour.
    for (size_t n = 0; n + 1 < names.size() && !p.full(); n += 2) {
        const int top = p.y();
        int bottom = top;
        for (int column = 0; column < 2; ++column) {
            const int x = p.left() + column * (cardWidth + 3 * px);
            p.setY(top);
            // Six rows high for five entries, so one entry may wrap without leaving the card.
            p.fill(QRect(x - px / 2, top, cardWidth + px, 6 * p.lineHeight()), card, 8);
            const PlantedItem who = decoy(names[n + size_t(column)], "name");
            p.wrapped(x, QString(), &who, QString(), card, x + cardWidth);
            const PlantedItem role = decoy(make.pick(roles), "role");
            p.wrapped(x, QString(), &role, QString(), card, x + cardWidth);
            const PlantedItem address = secret(make.longEmail(), "e-mail");
            p.wrapped(x, QString(), &address, QString(), card, x + cardWidth);
            const PlantedItem phone = secret(make.anyPhone(), "phone");
            p.wrapped(x, QString(), &phone, QString(), card, x + cardWidth);
            const PlantedItem since =
                decoy(QStringLiteral("Member since %1").arg(make.number(2009, 2024)), "note");
            p.wrapped(x, QString(), &since, QString(), card, x + cardWidth);
            bottom = std::max(bottom, p.y());
        }
        // The next pair starts below the longer text or below the cards themselves, whichever is
        // lower, so a card with more wrapped lines does not run into the one beneath it.
        p.setY(std::max(bottom, top + 6 * p.lineHeight()) + p.lineHeight() / 2);
    }
}

// A table of users: name, address (wrapped inside its cell when long), role, last sign-in
// and state.
inline void drawUserTable(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int px = picture.spec.textPixels;
    // The address cell is 16 text sizes wide, 224 pixels at 14, which the longer addresses do not
    // fit on one line.
    const int name = p.left(), mail = name + 11 * px, mailRight = mail + 16 * px;
    const int role = mailRight + 2 * px, seen = role + 8 * px, state = seen + 10 * px;
    p.line(p.left(), QStringLiteral("Users"), nullptr, page);
    p.gap(p.lineHeight() / 2);
    p.row(name,
          {Part{QStringLiteral("Name")}, Part{QStringLiteral("Email"), nullptr, -1, mail},
           Part{QStringLiteral("Role"), nullptr, -1, role},
           Part{QStringLiteral("Last sign-in"), nullptr, -1, seen},
           Part{QStringLiteral("Status"), nullptr, -1, state}},
          page);
    static const std::vector<QString> names = {"Mika Yamaguchi", "Sam Abernathy",   "Ines Duarte",
                                               "Kaj Lindqvist",  "Rhea Fitzgerald", "Luca Bellini",
                                               "Tomo Nakamura",  "Ada Novak"};
    for (const QString& who : names) {
        if (p.full()) break;
        const int top = p.y();
        const PlantedItem nameItem = decoy(who, "name");
        const PlantedItem roleItem =
            decoy(make.pick(std::vector<QString>{"Admin", "Editor", "Viewer", "Billing"}), "role");
        const PlantedItem day =
            decoy(dayOf(make, make.number(0, 1) == 1) +
                      QStringLiteral(" %1:%2").arg(make.number(10, 23)).arg(make.number(10, 59)),
                  "date");
        const PlantedItem status =
            decoy(make.pick(std::vector<QString>{"Active", "Invited", "Suspended"}), "status");
        p.row(name,
              {Part{QString(), &nameItem}, Part{QString(), &roleItem, -1, role},
               Part{QString(), &day, -1, seen}, Part{QString(), &status, -1, state}},
              page);
        p.setY(top);
        // Short and long addresses mix, so some cells wrap and others do not. Only the chosen one
        // is drawn from the generator.
        const PlantedItem address = secret(make.number(0, 1) ? make.longEmail() : make.email(), "e-mail");
        // Last for the same reason as the key in drawKeysTable: y must end below the wrapped cell.
        p.wrapped(mail, QString(), &address, QString(), page, mailRight);
        p.gap(p.lineHeight() / 3);
    }
}

// A terminal session: user@host prompts, keys and a webhook wrapped at the terminal's
// edge, masked keys and short hashes in what the commands print. A phone screen.
inline void drawTerminalSession(Painter& p, ItemMaker& make, QColor page) {
    // Chosen once, so all prompts of a page name the same machine. They have the shape of an
    // address, with an @ between two words, but are not secrets.
    const QString prompt =
        make.pick(std::vector<QString>{"ann@build-01:~/app$ ", "deploy@web-3:~$ ", "root@db-primary:/srv# "});
    // A terminal breaks its lines at its edge, inside words too.
    const auto say = [&](const QString& text, const char* kind) {
        if (p.full()) return;
        const PlantedItem row = decoy(text, kind);
        // Here the prompt belongs to the decoy's text and so to its ink.
        p.wrapped(p.left(), QString(), &row, QString(), page, p.right(), false);
    };
    const auto run = [&](const QString& command, const PlantedItem& value) {
        if (p.full()) return;
        // Here the prompt is passed as the text before the value, so it is drawn but the ink holds
        // the value alone. The value starts on the prompt's line and is cut wherever the line
        // ends.
        p.wrapped(p.left(), prompt + command, &value, QString(), page, p.right(), false);
    };
    say(prompt + QStringLiteral("git log --oneline -2"), "prompt");
    say(make.hex(7) + QStringLiteral(" Fix the cache"), "short hash");
    say(make.hex(7) + QStringLiteral(" Bump version"), "short hash");
    run(QStringLiteral("export OPENAI_API_KEY="), secret(make.projectKey(), "AI key"));
    say(prompt + QStringLiteral("env | grep KEY"), "prompt");
    say(QStringLiteral("STRIPE_KEY=") + make.maskedKey(), "masked key");
    say(QStringLiteral("GITHUB_TOKEN=") + make.maskedKey(), "masked key");
    run(QStringLiteral("export DIGEST="), secret(make.digest(), "long token"));
    say(prompt + QStringLiteral("ls"), "prompt");
    say(QStringLiteral("README.md  build  src  tests"), "listing");
    run(QStringLiteral("curl -d @msg.json "), secret(make.webhook() + make.alnum(10), "webhook"));
    say(QStringLiteral("ok"), "output");
    run(QStringLiteral("gh auth login --with-token "), secret(make.codeToken(), "code token"));
    say(prompt + QStringLiteral("whoami"), "prompt");
    say(QStringLiteral("ann"), "output");
}

// Pages of everyday tools, held out from the rules' tuning: a billing table beside a side
// menu, an env file, release notes, a slide of two columns, a mail client and a password
// manager. Themes: light, dark, a selected row in white on blue, coloured panels.

// A side menu down the left of a desktop page, ending its rows far short of the page.
inline void drawSideMenu(Picture& picture, Painter& p, QColor panel,
                         const std::vector<const char*>& entries) {
    const int scale = picture.spec.scale;
    // 200 wide at 1x, while the layouts that use this menu start their content at 240, so the two
    // never overlap.
    p.fill(QRect(0, 0, 200 * scale, picture.image.height()), panel);
    const int top = p.y();
    for (const char* entry : entries) {
        const PlantedItem menu = decoy(QString::fromLatin1(entry), "menu");
        p.line(20 * scale, QString(), &menu, panel);
        p.gap(p.lineHeight() / 2);
    }
    // y goes back to where it was, so the page's content begins beside the first entry. The caller
    // need not know how long the menu is.
    p.setY(top);
}

inline QColor panelOf(QColor page) {
    // Follows the page: a light panel on a light page, a dark one on a dark page. Text on it must
    // be given this colour as its background.
    return page.lightness() > 128 ? QColor(226, 232, 240) : QColor(34, 38, 46);
}

// Invoices: number, date, amount, status and the card charged, some cards written whole in
// hyphen groups; a side menu beside.
inline void drawBillingTable(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int px = picture.spec.textPixels, scale = picture.spec.scale;
    drawSideMenu(picture, p, panelOf(page), {"Overview", "Invoices", "Payment methods", "Usage", "Team"});
    // Measured in text sizes from the edge of the menu: at 14 pixels the columns start at 240,
    // 380, 506, 618 and 716.
    const int number = 240 * scale, date = number + 10 * px, amount = date + 9 * px, status = amount + 8 * px,
              card = status + 7 * px;
    p.line(number, QStringLiteral("Invoices"), nullptr, page);
    p.row(number,
          {Part{QStringLiteral("Number")}, Part{QStringLiteral("Date"), nullptr, -1, date},
           Part{QStringLiteral("Amount"), nullptr, -1, amount},
           Part{QStringLiteral("Status"), nullptr, -1, status},
           Part{QStringLiteral("Card"), nullptr, -1, card}},
          page);
    for (int n = 0; n < 8 && !p.full(); ++n) {
        const PlantedItem invoice = decoy(make.invoiceNumber(), "invoice number");
        const PlantedItem day = decoy(dayOf(make, make.number(0, 1) == 1), "date");
        const PlantedItem total =
            decoy(QStringLiteral("$%1.%2").arg(make.number(9, 2400)).arg(make.digits(2)), "amount");
        const PlantedItem state =
            decoy(make.pick(std::vector<QString>{"Paid", "Due", "Refunded", "Failed"}), "status");
        // Rows 1, 4 and 7 show a whole card number, a secret; the other five show a masked one in
        // the same column, with just its last four digits.
        const PlantedItem charged =
            n % 3 == 1
                ? secret(make.hyphenCard(), "card")
                : decoy(QStringLiteral("Visa \u2022\u2022\u2022\u2022 ") + make.digits(4), "masked card");
        p.row(number,
              {Part{QString(), &invoice}, Part{QString(), &day, -1, date},
               Part{QString(), &total, -1, amount}, Part{QString(), &state, -1, status},
               Part{QString(), &charged, -1, card}},
              page);
        p.gap(p.lineHeight() / 3);
    }
    p.gap(p.lineHeight());
    // Outside the table and drawn whether or not the page is full, so each picture of this scene
    // has an e-mail address.
    const PlantedItem contact = secret(make.email(), "e-mail");
    p.line(number, QStringLiteral("Receipts are sent to "), &contact, page);
}

// An env file in an editor, one setting a line, its long values hard-wrapped at the edge.
// A phone screen.
inline void drawEnvFile(Picture&, Painter& p, ItemMaker& make, QColor page) {
    p.line(p.left(), QStringLiteral(".env.production"), nullptr, page);
    const auto setting = [&](const QString& name, const PlantedItem& value) {
        // The name and the sign go in as the prefix, so only the value is the item. The value is
        // made before the call, so leaving out a setting on a full page does not change the ones
        // after it.
        if (!p.full()) p.line(p.left(), name + u'=', &value, page);
    };
    setting(QStringLiteral("NODE_ENV"), decoy(QStringLiteral("production"), "setting"));
    setting(QStringLiteral("PORT"),
            decoy(QString::number(make.pick(std::vector<int>{8080, 3000, 8443, 5432})), "port"));
    setting(QStringLiteral("ORG_ID"), decoy(make.orgId(), "org id"));
    setting(QStringLiteral("DB_HOST"), secret(make.ipv4(), "IPv4"));
    setting(QStringLiteral("DB_PASSWORD"), secret(make.password(), "password"));
    setting(QStringLiteral("REGION"), decoy(QStringLiteral("eu-central-1"), "setting"));
    setting(QStringLiteral("OPENAI_API_KEY"), secret(make.projectKey(), "AI key"));
    setting(QStringLiteral("LOG_LEVEL"), decoy(QStringLiteral("info"), "setting"));
    setting(QStringLiteral("SESSION_TOKEN"), secret(make.jwt(), "JWT"));
    setting(QStringLiteral("MAX_UPLOAD_MB"), decoy(QString::number(make.number(10, 500)), "setting"));
    setting(QStringLiteral("SUPPORT_EMAIL"), secret(make.email(), "e-mail"));
    setting(QStringLiteral("CACHE_TTL"), decoy(QString::number(make.number(60, 86400)), "setting"));
}

// Release notes: versions, dates, changes with their short commit hashes, and the people
// thanked. A phone screen.
inline void drawReleaseNotes(Picture&, Painter& p, ItemMaker& make, QColor page) {
    p.line(p.left(), QStringLiteral("Release notes"), nullptr, page);
    static const std::vector<QString> changes = {"Fix crash when opening large files",
                                                 "Faster start-up",
                                                 "New export dialog",
                                                 "Update translations",
                                                 "Fix sync after sleep",
                                                 "Smaller downloads"};
    for (int release = 0; release < 3 && !p.full(); ++release) {
        const PlantedItem version = decoy(QStringLiteral("v%1.%2.%3 \u2014 ")
                                                  .arg(make.number(1, 4))
                                                  .arg(make.number(0, 20))
                                                  .arg(make.number(0, 9)) +
                                              dayOf(make, false),
                                          "version");
        p.line(p.left(), QString(), &version, page);
        for (int n = 0; n < 3 && !p.full(); ++n) {
            // The hash has 7 hex characters, at least one of them a letter. It stays in the
            // decoy's text, so the whole row should survive redaction.
            const PlantedItem change = decoy(make.pick(changes) + QStringLiteral(" (") + make.hex(7) + u')',
                                             "change with short hash");
            // The bullet is passed as the text before the item and is not part of its ink.
            p.wrapped(p.left() + 10, QStringLiteral("\u2022 "), &change, QString(), page, p.right());
        }
        // Asked again, because the changes above may have filled the page.
        if (!p.full()) {
            const PlantedItem thanks = secret(make.email(), "e-mail");
            p.wrapped(p.left() + 10, QStringLiteral("Thanks to "), &thanks, QString(), page, p.right());
        }
        p.gap(p.lineHeight() / 2);
    }
    if (!p.full()) {
        const PlantedItem token = secret(make.password(), "password");
        p.wrapped(p.left(), QStringLiteral("Beta access code: "), &token, QString(), page, p.right());
    }
}

// A slide of two columns: an agenda at the left, the meeting's details at the right, each
// value wrapped within its column while the other column's lines go on beside it.
inline void drawSlideDeck(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int px = picture.spec.textPixels;
    const bool dark = page.lightness() < 128;
    const QColor slide = dark ? QColor(30, 46, 70) : QColor(250, 244, 228);
    // Runs from the current row to 40 pixels above the page's bottom, and is painted before any
    // text of the slide.
    p.fill(QRect(p.left() - px, p.y(), p.right() - p.left() + 2 * px, picture.image.height() - p.y() - 40),
           slide, 12);
    p.line(p.left(), QStringLiteral("Quarterly review"), nullptr, slide);
    p.gap(p.lineHeight() / 2);
    // `right` is the left edge of the right-hand column, not the page's margin, and `leftRight` is
    // where the left column ends. At 16 pixels the columns run from 40 to 456 and from 520 to 904.
    const int left = p.left(), leftRight = left + 26 * px, right = leftRight + 4 * px,
              rightEnd = right + 24 * px;
    const int top = p.y();
    static const std::vector<QString> agenda = {
        "Revenue up 12% on last year",    "Churn held under 3%",
        "Two new regions opened in May",  "Hiring: 14 of 20 roles filled",
        "Support replies within 4 hours", "Next steps for the roadmap",
        "Budget for Q3 agreed",           "Questions and answers"};
    for (const QString& point : agenda) {
        if (p.full()) break;
        const PlantedItem row = decoy(point, "agenda");
        p.wrapped(left, QStringLiteral("\u2022 "), &row, QString(), slide, leftRight);
    }
    const int agendaEnd = p.y();
    // Back to the first row, so that the details stand beside the agenda and share its rows.
    p.setY(top);
    p.line(right, QStringLiteral("Join the meeting"), nullptr, slide);
    const PlantedItem link = decoy(QStringLiteral("meet.example.com/q") + make.digits(3), "link");
    p.row(right, {Part{QString(), &link}}, slide);
    const PlantedItem meetingId =
        decoy(QStringLiteral("%1 %2 %3").arg(make.digits(3), make.digits(3), make.digits(3)), "meeting id");
    p.row(right, {Part{QStringLiteral("ID "), nullptr}, Part{QString(), &meetingId}}, slide);
    p.line(right, QStringLiteral("Password"), nullptr, slide);
    const PlantedItem password = secret(make.password(), "password");
    // Wraps at 16 text sizes, 8 before the column's own edge.
    p.line(right, QString(), &password, slide, rightEnd - 8 * px);
    p.line(right, QStringLiteral("Dial in"), nullptr, slide);
    const PlantedItem phone = secret(make.anyPhone(), "phone");
    p.row(right, {Part{QString(), &phone}}, slide);
    p.line(right, QStringLiteral("Host"), nullptr, slide);
    const PlantedItem host = secret(make.longEmail(), "e-mail");
    p.wrapped(right, QString(), &host, QString(), slide, rightEnd);
    // Leaves y below the longer of the two columns.
    p.setY(std::max(agendaEnd, p.y()));
}

// A mail client: a side menu of folders with their counts, a message with its sender,
// a reset link's token wrapped in the reading pane, a masked address and a number.
inline void drawMailClient(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int px = picture.spec.textPixels, scale = picture.spec.scale;
    drawSideMenu(picture, p, panelOf(page),
                 {"Inbox  24", "Starred", "Sent", "Drafts  2", "Spam", "Trash", "Archive", "Receipts"});
    // The pane starts right of the 200-wide menu and is 34 text sizes wide, 510 pixels at 15.
    const int x = 240 * scale, paneRight = x + 34 * px;
    const PlantedItem from = secret(make.email(), "e-mail");
    p.row(x, {Part{QStringLiteral("From: ")}, Part{QString(), &from}}, page);
    const PlantedItem when =
        decoy(dayOf(make, true) + QStringLiteral(" 09:%1").arg(make.number(10, 59)), "date");
    p.row(x, {Part{QStringLiteral("Date: ")}, Part{QString(), &when}}, page);
    p.gap(p.lineHeight() / 2);
    const PlantedItem greeting = decoy(QStringLiteral("Hi, here is what you asked for."), "prose");
    p.wrapped(x, QString(), &greeting, QString(), page, paneRight);
    // Shares its sentence with plain words, so a row about an address shows no whole address.
    const PlantedItem masked = decoy(make.maskedEmail(), "masked e-mail");
    p.wrapped(x, QStringLiteral("We sent a code to "), &masked, QString(), page, paneRight);
    // 44 characters: a password with 12 more.
    const PlantedItem reset = secret(make.password() + make.alnum(12), "long token");
    // Cut wherever the pane ends. With breaks at blanks, a key that does not fit after "Reset key:
    // " would move down to the next line as a whole, and the label would stand alone.
    p.wrapped(x, QStringLiteral("Reset key: "), &reset, QString(), page, paneRight, false);
    const PlantedItem jwt = secret(make.jwt(), "JWT");
    p.wrapped(x, QStringLiteral("Session: "), &jwt, QString(), page, paneRight, false);
    const PlantedItem phone = secret(make.anyPhone(), "phone");
    p.wrapped(x, QStringLiteral("Call us on "), &phone, QStringLiteral(" if it was not you."), page,
              paneRight);
    const PlantedItem order = decoy(make.invoiceNumber(), "order number");
    p.wrapped(x, QStringLiteral("Order "), &order, QStringLiteral(" ships tomorrow."), page, paneRight);
    const PlantedItem bye = decoy(QStringLiteral("Thanks, the accounts team"), "prose");
    p.wrapped(x, QString(), &bye, QString(), page, paneRight);
}

// A password manager: entries of a site, a user name, a shown password and the server's
// address; one row selected in white on blue.
inline void drawPasswordVault(Picture& picture, Painter& p, ItemMaker& make, QColor page) {
    using Part = Painter::Part;
    const int px = picture.spec.textPixels, scale = picture.spec.scale;
    drawSideMenu(picture, p, panelOf(page), {"All items", "Favourites", "Logins", "Cards", "Notes"});
    // Measured in text sizes after the menu: at 15 pixels the names start at 240, the logins at
    // 420 and the passwords at 690, which wrap at 1140.
    const int x = 240 * scale, user = x + 12 * px, secretColumn = user + 18 * px,
              right = secretColumn + 30 * px;
    const QColor selected(0, 99, 225);
    static const std::vector<QString> sites = {"Bank", "Router", "Mail server", "Payroll", "VPN", "Backup"};
    int n = 0;
    for (const QString& site : sites) {
        if (p.full()) break;
        // Picks the second site, and leaves n one higher for the test below.
        const bool chosen = n++ == 1;
        const QColor row = chosen ? selected : page;
        // Three rows high: the name, the date under it, and one to spare for a password that takes
        // a second line.
        if (chosen) p.fill(QRect(x - px / 2, p.y(), right - x + px, 3 * p.lineHeight()), selected);
        const PlantedItem name = decoy(site, "site");
        // n already counts the current site, so the first, third and fifth show a whole address,
        // and the second, the selected one, a masked address.
        const PlantedItem login =
            n % 2 ? secret(make.email(), "e-mail") : decoy(make.maskedEmail(), "masked e-mail");
        const PlantedItem shown = secret(make.password(), "password");
        const int top = p.y();
        p.row(x, {Part{QString(), &name}, Part{QString(), &login, -1, user}}, row);
        // The password goes back to the name's row. line() then leaves y below its last line, so
        // the date comes after it even if it wrapped.
        p.setY(top);
        // White is given outright on the selected row, whatever contrast the picture asks for;
        // elsewhere the invalid colour leaves it to the computed grey.
        p.line(secretColumn, QString(), &shown, row, right, chosen ? QColor(Qt::white) : QColor());
        const PlantedItem address = secret(make.ipv4(), "IPv4");
        const PlantedItem changed = decoy(QStringLiteral("Changed ") + dayOf(make, true), "date");
        p.row(x, {Part{QString(), &changed}, Part{QString(), &address, -1, user}}, row);
        p.gap(p.lineHeight() / 2);
    }
}

inline void drawScene(Picture& picture, ItemMaker& make) {
    const PictureSpec& spec = picture.spec;
    const bool dark = spec.dark || spec.scene == Scene::terminal || spec.scene == Scene::terminalStatus;
    const QColor page = dark ? QColor(24, 26, 30) : QColor(242, 242, 247);
    // Must come before the Painter is made: it gives the fresh image, whose pixels are not set
    // yet, its background.
    picture.image.fill(page);
    Painter p(picture, spec);
    // Made for each scene, though only the first five draw from it, so the values of the later
    // scenes start after these. Making it only where it is needed would change all of their
    // pictures.
    std::vector<PlantedItem> items = plantedItems(make);
    static const std::vector<QString> labels = {"Account", "Address", "Key",  "Token",
                                                "Number",  "Contact", "Value"};

    // The status bar's clock and a title.
    p.line(p.left(), QStringLiteral("9:41"), nullptr, page);
    p.gap(p.lineHeight() / 2);
    switch (spec.scene) {
    case Scene::settings: {
        p.line(p.left(), QStringLiteral("Account details"), nullptr, page);
        const QColor row = Qt::white;
        for (const PlantedItem& item : items) {
            if (p.full()) break;
            const QString label = make.pick(labels) + QStringLiteral(": ");
            // Counted before the fill, since the white row is painted first and has to be as high
            // as the wrapped text on it.
            const int lines = p.linesFor(p.left() + 12 * spec.scale, label + item.text);
            p.fill(QRect(p.left() - 6 * spec.scale, p.y(), p.right() - p.left() + 12 * spec.scale,
                         lines * p.lineHeight()),
                   row, 8 * spec.scale);
            p.line(p.left() + 12 * spec.scale, label, &item, row, p.right() - 6 * spec.scale);
            p.gap(p.lineHeight() / 3);
        }
        break;
    }
    case Scene::chat: {
        p.line(p.left(), QStringLiteral("Messages"), nullptr, page);
        const QColor incoming(229, 229, 234), outgoing(214, 232, 255);
        bool mine = false;
        for (const PlantedItem& item : items) {
            if (p.full()) break;
            mine = !mine;
            const QColor bubble = mine ? outgoing : incoming;
            const int x = mine ? p.left() + p.width() / 5 : p.left() + 10 * spec.scale;
            // Only the value after these words is the item, so they may be read back without
            // counting as a leak.
            const QString say = make.pick(std::vector<QString>{"here it is ", "use ", "it is ", "try "});
            const int right = mine ? p.right() - 10 * spec.scale : p.right() - p.width() / 5;
            const QFontMetrics m = p.metrics();
            // Division rounded up: 401 pixels of text in a bubble with 200 to fill give (401 +
            // 199) / 200 = 3 lines.
            const int lines =
                std::max(1, (m.horizontalAdvance(say + item.text) + (right - x) - 1) / (right - x));
            p.fill(QRect(x - 8 * spec.scale, p.y(), right - x + 16 * spec.scale, lines * p.lineHeight() + 4),
                   bubble, 12 * spec.scale);
            p.line(x, say, &item, bubble, right);
            p.gap(p.lineHeight() / 2);
        }
        break;
    }
    case Scene::terminal: {
        // The terminal needs a fixed-width face, so the picture's own font only decides which of
        // the two it is: Liberation Mono for the Liberation fonts, DejaVu Sans Mono for the
        // others.
        p.setFont(spec.font.contains(QStringLiteral("Liberation")) ? fonts::LIBERATION_MONO
                                                                   : fonts::DEJAVU_MONO);
        for (const PlantedItem& item : items) {
            if (p.full()) break;
            const QString prompt =
                make.pick(std::vector<QString>{"$ export KEY=", "$ echo ", "> ", "$ curl -H ", "$ ssh "});
            p.line(p.left(), prompt, &item, page);
        }
        break;
    }
    case Scene::form: {
        p.line(p.left(), QStringLiteral("Sign up"), nullptr, page);
        for (const PlantedItem& item : items) {
            if (p.full()) break;
            // A label, a field with grey placeholder text, and a field with the value.
            p.line(p.left(), make.pick(labels), nullptr, page);
            const QColor field = Qt::white;
            p.fill(QRect(p.left(), p.y(), p.right() - p.left(), p.lineHeight()), field, 6 * spec.scale);
            // The placeholder is fainter than the value but not below 4.5: a picture contrast of 7
            // would give 4.2 and is raised to 4.5, one of 15 gives 9.
            p.line(p.left() + 8 * spec.scale, QStringLiteral("Enter a value"), nullptr, field, -1,
                   textColour(field, std::max(4.5, spec.contrast * 0.6)));
            const int lines = p.linesFor(p.left() + 8 * spec.scale, item.text);
            p.fill(QRect(p.left(), p.y(), p.right() - p.left(), lines * p.lineHeight()), field,
                   6 * spec.scale);
            p.line(p.left() + 8 * spec.scale, QString(), &item, field, p.right() - 8 * spec.scale);
            p.gap(p.lineHeight() / 3);
        }
        break;
    }
    case Scene::wrappedTokens: {
        p.line(p.left(), QStringLiteral("API access"), nullptr, page);
        // The longest items, hard-wrapped at the phone's width, each under a caption.
        std::stable_sort(items.begin(), items.end(), [](const PlantedItem& a, const PlantedItem& b) {
            // Longest first, so the values that wrap are drawn before the page fills: the 71
            // characters of the JWT, then the webhook with 52 and the long token with 40. The sort
            // is stable, so equal lengths keep their order.
            return a.text.size() > b.text.size();
        });
        for (const PlantedItem& item : items) {
            if (p.full()) break;
            p.line(p.left(), QStringLiteral("Copy this value"), nullptr, page);
            p.line(p.left(), QString(), &item, page);
            p.gap(p.lineHeight() / 3);
        }
        break;
    }
    case Scene::prose:
        drawProse(p, make, page);
        break;
    case Scene::dense:
        drawDense(p, make, page);
        break;
    case Scene::contacts:
        drawContacts(p, make, page);
        break;
    case Scene::keysEndingRows:
        drawKeysEndingRows(p, make, page);
        break;
    case Scene::rightAligned:
        drawRightAligned(picture, p, make, page);
        break;
    case Scene::terminalStatus:
        // Set whatever font the spec names, so the wrapped tokens stand in a fixed-width face.
        p.setFont(fonts::LIBERATION_MONO);
        drawTerminalStatus(p, make, page);
        break;
    case Scene::adminPage:
        drawAdminPage(picture, p, make, page);
        break;
    case Scene::factSheet:
        drawFactSheet(p, make, page);
        break;
    case Scene::keysTable:
        drawKeysTable(picture, p, make, page);
        break;
    case Scene::chatWraps:
        drawChatWraps(picture, p, make, page);
        break;
    case Scene::adminColumns:
        drawAdminColumns(picture, p, make, page);
        break;
    case Scene::contactCards:
        drawContactCards(picture, p, make, page);
        break;
    case Scene::userTable:
        drawUserTable(picture, p, make, page);
        break;
    case Scene::terminalSession:
        drawTerminalSession(p, make, page);
        break;
    case Scene::billingTable:
        drawBillingTable(picture, p, make, page);
        break;
    case Scene::envFile:
        drawEnvFile(picture, p, make, page);
        break;
    case Scene::releaseNotes:
        drawReleaseNotes(picture, p, make, page);
        break;
    case Scene::slideDeck:
        drawSlideDeck(picture, p, make, page);
        break;
    case Scene::mailClient:
        drawMailClient(picture, p, make, page);
        break;
    case Scene::passwordVault:
        drawPasswordVault(picture, p, make, page);
        break;
    }
}

// Where a source image lands inside the mockup the renderer draws for it (1:1).
inline QPoint screenOffset(QSize source, const StyleConfig& style) {
    // A plain picture of the source's size, so the mockup gets the same layout as the real one.
    // Finding it relies on the renderer neither scaling it nor using this pure magenta itself.
    QImage marker(source, QImage::Format_ARGB32_Premultiplied);
    marker.fill(QColor(255, 0, 255));
    const QImage framed = renderPhoneMockup(marker, style).convertToFormat(QImage::Format_ARGB32);
    // Goes row by row from the top, so the first hit lies on the screen's top edge, though perhaps
    // past a rounded corner.
    for (int y = 0; y < framed.height(); ++y)
        for (int x = 0; x < framed.width(); ++x)
            if (framed.pixel(x, y) == qRgba(255, 0, 255, 255)) {
                // The first magenta pixel may sit past a rounded corner: walk left and up
                // along the screen's straight middle instead.
                const int midY = y + source.height() / 2;
                // Half the screen's height below the first hit the side is straight, so walking
                // left there finds the true edge. The top is then found in the same way, along the
                // middle column.
                int left = x;
                while (left > 0 && framed.pixel(left - 1, midY) == qRgba(255, 0, 255, 255))
                    --left;
                const int midX = left + source.width() / 2;
                int top = y;
                while (top > 0 && framed.pixel(midX, top - 1) == qRgba(255, 0, 255, 255))
                    --top;
                return QPoint(left, top);
            }
    // No magenta found: the offset is 0, 0 and the ink stays where it was.
    return QPoint();
}

inline Picture makePicture(const PictureSpec& spec) {
    Picture picture;
    picture.spec = spec;
    // In 1x pixels; at 2x a phone page is 780 by 1688.
    const QSize screen = isDesktop(spec.scene) ? QSize(1280, 800) : QSize(390, 844);
    picture.image = QImage(screen * spec.scale, QImage::Format_ARGB32_Premultiplied);
    ItemMaker make(spec.seed);
    drawScene(picture, make);
    if (spec.framed) {
        const StyleConfig style; // no backdrop: a transparent mockup around the phone
        // Taken from the image's size before the next line replaces it. The framed picture is
        // larger, and its ink must move by exactly this much.
        const QPoint offset = screenOffset(picture.image.size(), style);
        // drawScene has returned, so no painter is open on the old image any more.
        picture.image = renderPhoneMockup(picture.image, style);
        for (PlantedItem& item : picture.items)
            for (QRect& ink : item.ink)
                ink.translate(offset);
    }
    return picture;
}

// The trust grid: every scene of the first five in each font, text size and contrast,
// some of them framed.
inline std::vector<PictureSpec> grid() {
    // Not each combination with each scene: there is one picture per font, size and contrast, 4 x
    // 6 x 3 = 72, and the scenes and frames take turns over them.
    std::vector<PictureSpec> specs;
    const QStringList families = {fonts::DEJAVU_SANS, fonts::DEJAVU_SERIF, fonts::LIBERATION_SANS,
                                  fonts::LIBERATION_SERIF};
    // Pairs of scale and text size. The 2x sizes of 20, 24 and 34 are 10, 12 and 17 in 1x terms.
    const std::vector<std::pair<int, int>> sizes = {{1, 12}, {1, 14}, {1, 17}, {2, 20}, {2, 24}, {2, 34}};
    const std::vector<double> contrasts = {4.5, 7, 15};
    quint32 seed = 100;
    for (const QString& family : families)
        for (const auto& [scale, pixels] : sizes)
            for (double contrast : contrasts) {
                PictureSpec spec;
                spec.seed = seed++;
                // The seed has already moved on, so the picture with seed 100 gets scene 101 % 5 =
                // 1, the chat. Neither 3 nor 4 shares a factor with 5, so each scene meets each
                // contrast, framed and unframed.
                spec.scene = Scene(seed % 5);
                spec.font = family;
                spec.scale = scale;
                spec.textPixels = pixels;
                spec.contrast = contrast;
                // Every fourth picture, 18 of the 72.
                spec.framed = seed % 4 == 0;
                specs.push_back(spec);
            }
    return specs;
}

// Pictures held out from the grid: other layouts and fonts, to check that what holds on
// the grid holds elsewhere.
inline std::vector<PictureSpec> heldOut() {
    // By position: seed, scene, font file, scale, text pixels, contrast, framed. `dark` is left
    // out and stays false. The seeds of the lists do not overlap, 100 to 171 in the grid, from 901
    // here and from 1001 below, so a seed names its picture.
    return {
        {901, Scene::prose, fonts::DEJAVU_SANS, 1, 13, 4.5, false},
        {902, Scene::prose, fonts::LIBERATION_SERIF, 2, 24, 7, false},
        {903, Scene::prose, fonts::NOTO_SANS, 1, 14, 15, true},
        {904, Scene::dense, fonts::DEJAVU_MONO, 2, 16, 7, false},
        {905, Scene::dense, fonts::LIBERATION_SANS, 2, 15, 4.5, false},
        {906, Scene::contacts, fonts::NIMBUS_SANS, 1, 13, 7, false},
        {907, Scene::contacts, fonts::DEJAVU_SERIF, 2, 26, 4.5, false},
        {908, Scene::keysEndingRows, fonts::LIBERATION_SANS, 1, 13, 15, false},
        {909, Scene::keysEndingRows, fonts::DEJAVU_MONO, 2, 24, 7, true},
        {910, Scene::rightAligned, fonts::NIMBUS_SANS, 1, 14, 7, false},
        {911, Scene::rightAligned, fonts::DEJAVU_SANS, 2, 26, 4.5, true},
        {912, Scene::terminalStatus, fonts::LIBERATION_MONO, 1, 14, 15, false},
        {913, Scene::terminalStatus, fonts::LIBERATION_MONO, 2, 26, 7, false},
        {914, Scene::adminPage, fonts::LIBERATION_SANS, 1, 14, 7, false},
        {915, Scene::adminPage, fonts::DEJAVU_SERIF, 1, 15, 4.5, false},
        {916, Scene::factSheet, fonts::FREE_SANS, 1, 15, 7, false},
        {917, Scene::factSheet, fonts::NOTO_SERIF, 2, 26, 4.5, false},
    };
}

// Pages of the later scenes, held out from every rule's tuning: keys and addresses
// wrapped inside table cells and columns whose rows go on to the right, numbers wrapped
// at a blank in a bubble, long addresses, user@host prompts and masked keys, in eight
// families at 13 to 20 pixels, light and dark.
inline std::vector<PictureSpec> unseenPages() {
    // Here the last field, `dark`, is given as well. Only 1006 is framed, and only 1005 and 1018
    // are at 2x.
    return {
        {1001, Scene::keysTable, fonts::DEJAVU_SANS, 1, 14, 7, false, false},
        {1002, Scene::keysTable, fonts::NOTO_SANS, 1, 17, 4.5, false, true},
        {1003, Scene::keysTable, fonts::LIBERATION_SERIF, 1, 20, 15, false, false},
        {1004, Scene::chatWraps, fonts::LIBERATION_SANS, 1, 15, 7, false, false},
        {1005, Scene::chatWraps, fonts::FREE_SANS, 2, 18, 4.5, false, true},
        {1006, Scene::chatWraps, fonts::DEJAVU_SERIF, 1, 13, 15, true, false},
        {1007, Scene::adminColumns, fonts::NIMBUS_SANS, 1, 15, 7, false, true},
        {1008, Scene::adminColumns, fonts::DEJAVU_SANS, 1, 13, 4.5, false, false},
        {1009, Scene::adminColumns, fonts::NOTO_SERIF, 1, 18, 7, false, false},
        {1010, Scene::contactCards, fonts::DEJAVU_SANS, 1, 16, 7, false, false},
        {1011, Scene::contactCards, fonts::LIBERATION_SANS, 1, 13, 4.5, false, true},
        {1012, Scene::contactCards, fonts::FREE_SANS, 1, 19, 15, false, false},
        {1013, Scene::userTable, fonts::LIBERATION_SANS, 1, 14, 7, false, false},
        {1014, Scene::userTable, fonts::NOTO_SANS, 1, 16, 4.5, false, true},
        {1015, Scene::userTable, fonts::DEJAVU_SERIF, 1, 20, 7, false, false},
        {1016, Scene::terminalSession, fonts::FREE_MONO, 1, 13, 7, false, true},
        {1017, Scene::terminalSession, fonts::DEJAVU_MONO, 1, 15, 15, false, false},
        {1018, Scene::terminalSession, fonts::LIBERATION_MONO, 2, 20, 4.5, false, true},
        {1019, Scene::terminalSession, fonts::NOTO_MONO, 1, 14, 7, false, true},
    };
}

// Pages of the same later scenes in other seeds, fonts and sizes, to look at while the
// rules change; the pages above are only measured.
inline std::vector<PictureSpec> tuningPages() {
    // Two pages for each of the six scenes, one light and one dark, none framed. A page moved from
    // here to unseenPages() would no longer be unseen.
    return {
        {2001, Scene::keysTable, fonts::LIBERATION_SANS, 1, 15, 4.5, false, false},
        {2002, Scene::keysTable, fonts::DEJAVU_SERIF, 1, 13, 7, false, true},
        {2003, Scene::chatWraps, fonts::DEJAVU_SANS, 1, 14, 7, false, false},
        {2004, Scene::chatWraps, fonts::NOTO_SANS, 2, 20, 7, false, true},
        {2005, Scene::adminColumns, fonts::LIBERATION_SANS, 1, 16, 7, false, false},
        {2006, Scene::adminColumns, fonts::FREE_SANS, 1, 14, 4.5, false, true},
        {2007, Scene::contactCards, fonts::NOTO_SANS, 1, 15, 7, false, true},
        {2008, Scene::contactCards, fonts::DEJAVU_SERIF, 1, 17, 4.5, false, false},
        {2009, Scene::userTable, fonts::DEJAVU_SANS, 1, 15, 7, false, false},
        {2010, Scene::userTable, fonts::NIMBUS_SANS, 1, 13, 7, false, true},
        {2011, Scene::terminalSession, fonts::FREE_MONO, 1, 13, 4.5, false, false},
        {2012, Scene::terminalSession, fonts::DEJAVU_MONO, 1, 14, 7, false, true},
    };
}

// Font files of faces and families that no other corpus draws in.
namespace faces {
// Kept apart from `fonts`, so that a face used while rules are tuned is not picked from this list
// by accident.
inline const QString BOOKMAN = QStringLiteral("/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf");
inline const QString C059 = QStringLiteral("/usr/share/fonts/opentype/urw-base35/C059-Roman.otf");
inline const QString P052 = QStringLiteral("/usr/share/fonts/opentype/urw-base35/P052-Roman.otf");
inline const QString GOTHIC = QStringLiteral("/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf");
inline const QString NIMBUS_MONO =
    QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf");
inline const QString NIMBUS_NARROW =
    QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf");
inline const QString DEJAVU_CONDENSED =
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf");
// Painter looks for Bold, Demi, Italic or Oblique in the file's name, because familyOf() gives
// only the family. Without such a word in the path this face would be drawn as the regular one.
inline const QString LIBERATION_SANS_BOLD =
    QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf");
inline const QString FREE_SERIF = QStringLiteral("/usr/share/fonts/truetype/freefont/FreeSerif.ttf");
inline const QString NOTO_SANS_ITALIC = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf");
inline const QString FREE_MONO_BOLD = QStringLiteral("/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf");
inline const QString LIBERATION_SERIF_ITALIC =
    QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf");
} // namespace faces

// Pages of everyday tools (billing, env files, release notes, slides, mail, passwords),
// held out from every rule's tuning: measured once before the rules changed and once
// after, never tuned to. Families and faces no other corpus draws in, 12 to 19 pixels,
// light, dark and coloured.
inline std::vector<PictureSpec> everydayPages() {
    // Each of the six scenes comes once light and once dark, and each of the twelve faces is used
    // once. The two phone scenes are at 2x.
    return {
        {3001, Scene::billingTable, faces::BOOKMAN, 1, 14, 7, false, false},
        {3002, Scene::billingTable, faces::DEJAVU_CONDENSED, 1, 12, 4.5, false, true},
        {3003, Scene::envFile, faces::NIMBUS_MONO, 2, 16, 7, false, true},
        {3004, Scene::envFile, faces::FREE_MONO_BOLD, 2, 15, 4.5, false, false},
        {3005, Scene::releaseNotes, faces::C059, 2, 17, 7, false, false},
        {3006, Scene::releaseNotes, faces::NOTO_SANS_ITALIC, 2, 15, 15, false, true},
        {3007, Scene::slideDeck, faces::GOTHIC, 1, 16, 7, false, false},
        {3008, Scene::slideDeck, faces::LIBERATION_SERIF_ITALIC, 1, 18, 4.5, false, true},
        {3009, Scene::mailClient, faces::P052, 1, 15, 7, false, false},
        {3010, Scene::mailClient, faces::LIBERATION_SANS_BOLD, 1, 13, 4.5, false, true},
        {3011, Scene::passwordVault, faces::NIMBUS_NARROW, 1, 15, 7, false, false},
        {3012, Scene::passwordVault, faces::FREE_SERIF, 1, 17, 15, false, true},
    };
}

// Pages of the same everyday scenes in the families the rules were tuned on: to look at
// while they change.
inline std::vector<PictureSpec> everydayTuningPages() {
    // The billing table, the env file and the password vault come twice, the other three once.
    return {
        {4001, Scene::billingTable, fonts::DEJAVU_SANS, 1, 13, 7, false, true},
        {4002, Scene::envFile, fonts::LIBERATION_MONO, 2, 16, 7, false, false},
        {4003, Scene::releaseNotes, fonts::NOTO_SANS, 2, 16, 7, false, false},
        {4004, Scene::slideDeck, fonts::LIBERATION_SANS, 1, 17, 7, false, false},
        {4005, Scene::mailClient, fonts::FREE_SANS, 1, 14, 7, false, false},
        {4006, Scene::passwordVault, fonts::DEJAVU_SERIF, 1, 15, 7, false, false},
        {4007, Scene::billingTable, fonts::LIBERATION_SANS, 1, 12, 4.5, false, true},
        {4008, Scene::passwordVault, fonts::NOTO_SANS, 1, 14, 7, false, true},
        {4009, Scene::envFile, fonts::DEJAVU_MONO, 1, 13, 7, false, false},
    };
}

// The 4-character alphanumeric pieces of a secret, lower-cased.
inline QSet<QString> fragments(const QString& secretText) {
    // Pieces are cut from unbroken runs of letters and digits, so none spans a separator.
    // 123-45-6789 gives only 6789, and an IPv4 address, with three digits a group at most, gives
    // none: for it a leak rests on isSensitiveText alone.
    QSet<QString> out;
    QString run;
    const auto flush = [&] {
        // A run of n characters gives n - 3 overlapping pieces, and one shorter than four gives
        // none; BEGIN RSA PRIVATE KEY yields pieces of BEGIN and PRIVATE only. The size is signed,
        // so short runs need no extra test.
        for (qsizetype i = 0; i + 4 <= run.size(); ++i)
            out.insert(run.mid(i, 4).toLower());
        run.clear();
    };
    for (QChar c : secretText) {
        if (c.isLetterOrNumber())
            run.append(c);
        else
            flush();
    }
    // The last run has no separator after it to end it.
    flush();
    return out;
}

inline QString alphanumericLower(const QString& text) {
    // Joins what recognition may have split: "67 89" becomes 6789 and still matches a piece. Case
    // is dropped here and in fragments(), so both sides must stay lower-cased.
    QString out;
    for (QChar c : text)
        if (c.isLetterOrNumber()) out.append(c.toLower());
    return out;
}

// One per secret. The two verdicts are independent: a box may cover all the ink while the text can
// still be read through a weak pixelation, and uncovered ink may happen not to be read.
struct ItemResult {
    // Points into the Picture given to attack(), so it is valid only while that picture lives and
    // its items are not changed.
    const PlantedItem* item = nullptr;
    bool boxed = false;  // every ink pixel inside the redaction boxes
    bool leaked = false; // read back after redaction
    QString evidence;    // what the attack read
};

// Turns light text on a dark page into dark text on a light one, so that each picture is read in
// both polarities.
inline QImage inverted(const QImage& image) {
    // Over white first: inverting a transparent mockup must not make its paper black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    // Ends the drawing before the pixels are changed directly; an image must not be altered while
    // a painter is open on it.
    painter.end();
    flat.invertPixels();
    return flat;
}

// Reads the redacted picture as an attacker would: three times the size, sparse
// layout, without language correction, as it is and inverted. Each item leaks when a
// line over it shows a 4-character piece of it, or a rule still fires on such a line.
inline std::vector<ItemResult> attack(const Picture& picture, const QImage& redacted,
                                      const std::vector<PixelationBox>& boxes) {
    // Made on the first call and used again by the later ones.
    static const TesseractTextRecognizer strong(3.0);
    std::vector<RecognizedLine> readBack;
    // Both readings go into one list, so a value readable in either polarity counts.
    for (const QImage& image : {redacted, inverted(redacted)}) {
        const auto text =
            strong.recognizeText(image, {.languageCorrection = false, .layout = PageLayout::sparse});
        // A reading that gives no result adds no lines, which afterwards cannot be told from a
        // page on which nothing was readable.
        if (text) readBack.insert(readBack.end(), text->lines.begin(), text->lines.end());
    }
    // All boxes as one area, so ink covered by two boxes together counts as covered though neither
    // holds it alone.
    QRegion covered;
    for (const PixelationBox& box : boxes)
        covered += box.rect;

    std::vector<ItemResult> results;
    for (const PlantedItem& item : picture.items) {
        // Decoys get no result, so the results are fewer than the items and must be matched
        // through `item`, not by index.
        if (!item.secret) continue;
        ItemResult result;
        result.item = &item;
        // Exact to the pixel: one uncovered row of pixels in one line of a wrapped value makes
        // this false.
        result.boxed = std::all_of(item.ink.begin(), item.ink.end(), [&](const QRect& ink) {
            return QRegion(ink).subtracted(covered).isEmpty();
        });
        const QSet<QString> pieces = fragments(item.text);
        for (const RecognizedLine& line : readBack) {
            // The line's box is compared with the ink directly, so the recogniser has to report
            // boxes in the picture's pixels although it reads an enlarged image. Any overlap is
            // enough, and a line may span a whole row.
            const bool over = std::any_of(item.ink.begin(), item.ink.end(),
                                          [&](const QRect& ink) { return line.box.intersects(ink); });
            if (!over) continue;
            const QString flat = alphanumericLower(line.text);
            // Judged by the whole line, so where two values share a row and are read as one line,
            // a rule that fires on one of them counts against both.
            bool found = isSensitiveText(line.text);
            // One piece is enough: reading back just the last four digits of a card is a leak.
            for (const QString& piece : pieces)
                found = found || flat.contains(piece);
            if (found) {
                result.leaked = true;
                // The loop goes on after the first hit, so the evidence holds the matching lines
                // of both readings.
                result.evidence += line.text + QStringLiteral(" | ");
            }
        }
        results.push_back(result);
    }
    return results;
}

} // namespace trust
