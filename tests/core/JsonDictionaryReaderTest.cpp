// The reader of an earlier text index's JSON: sound text read whole, damaged text read
// to its end, every entry that reads whole kept.
#include "core/JsonDictionaryReader.h"
#include "core/JsonMutations.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Entries come back in the order the reader hands them on, doubles included, so comparing the
// result with an expected list checks order and number as well as content.
Entries read(const QString& text, JsonDictionaryReader::Text kind) {
    JsonDictionaryReader reader(text, kind);
    Entries entries;
    QString key;
    QString value;
    // Each entry read takes at least a key, a colon and a text: more turns than that
    // mean the reader has stopped moving.
    for (qsizetype turns = 0; reader.nextText(key, value); ++turns) {
        // The count holds the entries stored before this one. Even the shortest entry, two empty
        // texts and a colon, takes five characters, so a reader that moves on stays far below the
        // limit.
        if (turns > text.size()) {
            ADD_FAILURE() << "the reader hands on more entries than the text can hold";
            // ADD_FAILURE only records the failure and lets the function run on, so without this
            // the loop would go round for ever and the list would grow with it.
            break;
        }
        entries.emplace_back(key, value);
    }
    return entries;
}

// Invalid bytes become U+FFFD instead of failing the conversion, and Qt 6 converts the array's
// full length, so NULs inside it survive. The damage cases below need both.
QString utf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

TEST(JsonDictionaryReader, ReadsASoundDictionaryWhole) {
    struct Case {
        const char* name;
        QString text;
        Entries entries;
    };
    const std::vector<Case> cases = {
        {"escapes and a pair of surrogates",
         utf8(R"( { "/\u00e9.png" : "Caf\u00e9 \ud83d\ude00 \"q\" b\\s \/ \t" , "/z.png":"Z" } )"),
         {{"/é.png", "Café 😀 \"q\" b\\s / \t"}, {"/z.png", "Z"}}},
        {"values that are not text passed over whole",
         utf8(R"({"/n.png": {"k": [1, -2.5e3, true, false, null, {"x": "y"}]}, "/z.png":"Z"})"),
         {{"/z.png", "Z"}}},
        {"a lone surrogate reads as a replacement character",
         utf8(R"({"/a.png":"x\ud83dy","/b.png":"\udc00","/c.png":"\ud83d\u0041"})"),
         {{"/a.png", "x\uFFFDy"}, {"/b.png", "\uFFFD"}, {"/c.png", "\uFFFDA"}}},
        {"a huge number",
         utf8("{\"/a.png\":-1" + QByteArray(100000, '9') + "e99999999999,\"/b.png\":\"B\"}"),
         {{"/b.png", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked first because reading as sound is meant for text that passes this check.
        EXPECT_TRUE(JsonDictionaryReader::isDictionary(c.text));
        EXPECT_EQ(read(c.text, JsonDictionaryReader::Text::sound), c.entries);
    }
}

// Kept reproducers: damage of each kind met, each read to its end with what reads whole.
TEST(JsonDictionaryReader, DamagedTextEndsAndKeepsWhatReadsWhole) {
    struct Case {
        const char* name;
        QString text;
        Entries entries;
    };
    const QString abc = utf8(R"({"/a.png":"A","/b.png":"B","/c.png":"C"})");
    // In each case an entry is kept only where its text is closed and a comma or a closing brace
    // comes next. With the closing mark lost, the text of /a.png runs to the mark that opens
    // /b.png and a slash follows, so /a.png is dropped, yet /b.png must still be found from that
    // same mark. The long cases punish rescanning: 100000 escaped marks are 200000 characters, and
    // going to the end again from each would take about ten thousand million steps.
    const std::vector<Case> cases = {
        {"cut inside a text", utf8(R"({"/a.png":"A","/b.png":"Br)"), {{"/a.png", "A"}}},
        {"cut inside a key", utf8(R"({"/a.png":"A","/b.p)"), {{"/a.png", "A"}}},
        {"cut after a comma", utf8(R"({"/a.png":"A",)"), {{"/a.png", "A"}}},
        {"cut inside an escape", utf8(R"({"/a.png":"A","/b.png":"\u00)"), {{"/a.png", "A"}}},
        {"a bad escape", utf8(R"({"/a.png":"A\xB","/b.png":"B"})"), {{"/b.png", "B"}}},
        {"an escape of three digits", utf8(R"({"/a.png":"\u12","/b.png":"B"})"), {{"/b.png", "B"}}},
        {"a closing quotation mark lost",
         utf8(R"({"/a.png":"AX,"/b.png":"B","/c.png":"C"})"),
         {{"/b.png", "B"}, {"/c.png", "C"}}},
        {"a comma lost", utf8(R"({"/a.png":"A" "/b.png":"B"})"), {{"/b.png", "B"}}},
        {"a colon lost", utf8(R"({"/a.png" "A","/b.png":"B"})"), {{"/b.png", "B"}}},
        {"an escaped closing mark running into the next entry",
         utf8(R"({"/a.png":"A\","/b.png":"B"})"),
         {{"/b.png", "B"}}},
        {"the opening brace damaged",
         utf8(R"(x"/a.png":"A","/b.png":"B"})"),
         {{"/a.png", "A"}, {"/b.png", "B"}}},
        {"a closing brace in the middle",
         utf8(R"({"/a.png":"A"}"/b.png":"B","/c.png":"C"})"),
         {{"/a.png", "A"}, {"/b.png", "B"}, {"/c.png", "C"}}},
        {"something after the dictionary",
         abc + QStringLiteral(" x"),
         {{"/a.png", "A"}, {"/b.png", "B"}, {"/c.png", "C"}}},
        {"NULs in a text and after one",
         utf8(QByteArray(R"({"/a.png":"A)") + '\0' + R"(","/b.png":"B")" + '\0' + R"(,"/c.png":"C"})"),
         {{"/c.png", "C"}}},
        {"invalid UTF-8 read as replacement characters",
         utf8("{\"/a.png\":\"Caf\xC3\",\"/b.png\":\"\xFF\xFE B\"}"),
         {{"/a.png", "Caf\uFFFD"}, {"/b.png", "\uFFFD\uFFFD B"}}},
        {"containers nested past any depth, never closed",
         utf8(R"({"/a.png":"A","/n.png":)" + QByteArray(200000, '[') + R"(,"/b.png":"B"})"),
         {{"/a.png", "A"}, {"/b.png", "B"}}},
        {"a container that takes in the entries after it",
         utf8(R"({"/a.png":"A","/n.png":{"/b.png":"B","/c.png":"C"}})"),
         {{"/a.png", "A"}, {"/b.png", "B"}, {"/c.png", "C"}}},
        {"nothing but quotation marks", QString(100000, QLatin1Char('"')), {}},
        {"a text of escaped quotation marks that never ends",
         utf8(R"({"/a.png":"A","/b.png":")" + QByteArray("\\\"").repeated(100000) + "\x01\"}"),
         {{"/a.png", "A"}}},
        {"a key of escaped quotation marks before a text that never ends",
         utf8(R"({"/a.png":"A",")" + QByteArray("\\\"").repeated(100000) + R"(":"B)" +
              QByteArray(100000, 'b') + "\x01\"}"),
         {{"/a.png", "A"}}},
        {"nothing but commas and marks", QStringLiteral(",\"").repeated(50000), {}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text, JsonDictionaryReader::Text::damaged), c.entries);
    }
    // Sound text reads alike whichever way it is read.
    EXPECT_EQ(read(abc, JsonDictionaryReader::Text::damaged), read(abc, JsonDictionaryReader::Text::sound));
}

TEST(JsonDictionaryReader, NestingDeeperThanTheLimitIsNoDictionary) {
    // A depth of 2 gives {"/a.png":[[]]}, which is well formed, so depth alone can be the reason
    // for a refusal.
    const auto nested = [](int depth) {
        return QStringLiteral("{\"/a.png\":") + QString(depth, QLatin1Char('[')) +
               QString(depth, QLatin1Char(']')) + QLatin1Char('}');
    };
    // The outer brace is a level too: DEEPEST - 1 brackets inside it make exactly DEEPEST levels,
    // the last depth accepted, and one bracket more is refused.
    EXPECT_TRUE(JsonDictionaryReader::isDictionary(nested(JsonDictionaryReader::DEEPEST - 1)));
    EXPECT_FALSE(JsonDictionaryReader::isDictionary(nested(JsonDictionaryReader::DEEPEST)));
    EXPECT_FALSE(JsonDictionaryReader::isDictionary(nested(1'000'000)));
    // Read as sound all the same (a caller's mistake), it still ends.
    const QString deep = nested(1'000'000);
    JsonDictionaryReader reader(deep);
    QString key;
    QString value;
    // The only value is an array, not a text, so there is no entry to hand on and the first call
    // already says so.
    EXPECT_FALSE(reader.nextText(key, value));
}

// An index as an earlier version wrote it: paths of saved captures and the lines read in
// them, with accents, quotation marks, tabs and characters beyond the first plane.
QByteArray earlierIndexFile(int entries) {
    // A fixed seed gives the same file on every run, so a failing copy can be made again.
    QRandomGenerator random(7);
    const QStringList words = {
        QStringLiteral("Receipt"),     QStringLiteral("Café"),      QStringLiteral("\"Total\""),
        QStringLiteral("12.50 €"),     QStringLiteral("naïve"),     QStringLiteral("😀"),
        QStringLiteral("back\\slash"), QStringLiteral("tab\there"), QStringLiteral("Zürich")};
    // The object keeps its keys sorted, whatever the order of insertion. entriesOfFile walks the
    // parsed object in that same order, which lets it search the file forwards only.
    QJsonObject index;
    for (int n = 0; n < entries; ++n) {
        QStringList lines;
        // The upper bound is left out of the range: 1 to 11 lines of 1 to 9 words each, so no text
        // is empty.
        for (int line = random.bounded(1, 12); line > 0; --line) {
            QStringList said;
            for (int word = random.bounded(1, 10); word > 0; --word)
                said << words.at(random.bounded(words.size()));
            lines << said.join(QLatin1Char(' '));
        }
        // The running number keeps each key unique: 2 and 30 both give day 3, but end in 000002
        // and 000030. A repeated key would replace the earlier entry and leave fewer than asked
        // for.
        index.insert(QStringLiteral("/home/user/Pictures/Caselume/iPhone Mockup 2026-12-%1 at %2.png")
                         .arg(1 + n % 28)
                         .arg(n, 6, 10, QLatin1Char('0')),
                     lines.join(QLatin1Char('\n')));
    }
    // Compact form is required: entriesOfFile looks for each entry as compact JSON writes it and
    // counts on a single separator byte on either side.
    return QJsonDocument(index).toJson(QJsonDocument::Compact);
}

using jsonmutations::entriesOfFile;
using jsonmutations::FileEntry;
using jsonmutations::mutate;

// Mutated copies of an index file: each read ends, and every entry the damage left
// untouched comes out as it was written.
TEST(JsonDictionaryReader, MutatedCopiesOfARealIndexEndWithEveryUntouchedEntry) {
    const QByteArray file = earlierIndexFile(2000);
    const std::vector<FileEntry> written = entriesOfFile(file);
    // With no entries found, the loop below would have nothing to miss and would pass for any
    // reader.
    ASSERT_EQ(written.size(), 2000u);
    // One generator serves all copies, so the damage to a copy depends on those before it; to
    // repeat a late one, run the earlier ones too.
    QRandomGenerator random(20261218);
    for (int copy = 0; copy < 300; ++copy) {
        QByteArray damaged = file;
        // The answer takes positions in the intact file, even where damage shifts the bytes. For
        // an entry from 100 to 150, a stretch inserted at 100 only moves it along, while one
        // inserted at 150 parts it from its closing separator and counts as touched.
        const auto untouched = mutate(damaged, random);
        QElapsedTimer timer;
        timer.start();
        const Entries entries = read(utf8(damaged), JsonDictionaryReader::Text::damaged);
        // Far beyond the milliseconds it takes: only a reader that does not end fails.
        EXPECT_LT(timer.elapsed(), 5000) << "copy " << copy;
        // Copied stretches can make an entry appear twice or leave altered ones behind. The set
        // ignores doubles, and only missing entries are counted, so extra ones do not fail the
        // test.
        std::set<std::pair<QString, QString>> found(entries.begin(), entries.end());
        int lost = 0;
        for (const FileEntry& entry : written)
            if (untouched(entry.from, entry.to) && !found.count({entry.key, entry.text})) ++lost;
        EXPECT_EQ(lost, 0) << "copy " << copy;
    }
}

} // namespace
