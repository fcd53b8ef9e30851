/*
 * Tests capture search at three levels: the snippet cut from one text, a whole search over history
 * and index, and the way results are delivered and stopped. A search gathers candidates from the
 * history and the text index, drops files that no longer exist, matches text or file name, and
 * hands results over in batches to a callback whose return value says whether to go on. Text and
 * query are folded before they are compared, but snippets are cut from the text as written. Most
 * searches here run through searchAll, which also fills in snippets left for later.
 */
#include "library/TextSearch.h"

#include "platform/SqliteTextIndex.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString ELLIPSIS = QStringLiteral("…");

QString letters(int count, char letter = 'a') {
    return QString(count, QLatin1Char(letter));
}

TEST(MatchSnippet, Examples) {
    const QString middle = letters(100) + QStringLiteral("needle") + letters(100, 'b');
    const QString early = letters(9) + QStringLiteral("needle") + letters(185, 'b');
    // 50 decomposed é (two code units, one character each) before the match.
    const QString decomposed = QString(QStringLiteral("e\u0301")).repeated(50) + QStringLiteral("x");
    struct Row {
        const char* name;
        QString text;
        QString query;
        std::optional<QString> snippet;
    };
    // A snippet keeps up to 40 characters on each side of the match, with an ellipsis only where
    // something was cut. In the early text 9 characters stand before the needle, so it starts at
    // the beginning without one; of the 185 after it 40 remain. The decomposed row keeps 40
    // characters before the x, which are 80 code units; counting code units would leave just 20.
    // Queries in capitals are passed as they are, since matchSnippet folds both sides itself.
    const Row rows[] = {
        {"case and accents ignored, short text whole", QStringLiteral("WELCOME TO THE CAFE"),
         searchQuery(QStringLiteral("  café\n")), QStringLiteral("WELCOME TO THE CAFE")},
        {"accents in the text, none in the query", QStringLiteral("Crème brûlée"), QStringLiteral("BRULEE"),
         QStringLiteral("Crème brûlée")},
        {"match at the 10th character: from the start", early, QStringLiteral("NEEDLE"),
         letters(9) + QStringLiteral("needle") + letters(40, 'b') + ELLIPSIS},
        {"match in the middle: ellipsis at both ends", middle, QStringLiteral("needle"),
         ELLIPSIS + letters(40) + QStringLiteral("needle") + letters(40, 'b') + ELLIPSIS},
        {"line feeds shown as blanks", QStringLiteral("first line\nsecond line"), QStringLiteral("second"),
         QStringLiteral("first line second line")},
        {"characters, not code units, are counted", decomposed, QStringLiteral("x"),
         ELLIPSIS + QString(QStringLiteral("e\u0301")).repeated(40) + QStringLiteral("x")},
        {"no match", QStringLiteral("nothing here"), QStringLiteral("xyz"), std::nullopt},
        {"the query is one piece, not separate words", QStringLiteral("alpha beta gamma"),
         QStringLiteral("alpha gamma"), std::nullopt},
        {"an empty text never matches", QString(), QStringLiteral("a"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matchSnippet(row.text, row.query), row.snippet);
    }
}

TEST(OpeningSnippet, First80CharactersWithoutEllipsis) {
    EXPECT_EQ(openingSnippet(letters(100)), letters(80));
    EXPECT_EQ(openingSnippet(QStringLiteral("two\nlines")), QStringLiteral("two lines"));
    // A flag is one character made of two code points and four code units, so 80 of them take 320
    // code units. Cutting by code units could split a flag.
    EXPECT_EQ(openingSnippet(QString(QStringLiteral("🇫🇷")).repeated(90)),
              QString(QStringLiteral("🇫🇷")).repeated(80));
}

struct Outcome {
    bool noCandidates = false;
    std::vector<SearchResult> results;
    // The sizes of the batches, in the order they came.
    std::vector<size_t> batches;
};

// Everything a search finds, each result with its snippet.
Outcome searchAll(const QString& query, TextIndexStore& index, const std::vector<HistoryItem>& history,
                  const std::function<bool(const QString&)>& exists) {
    Outcome outcome;
    outcome.noCandidates =
        searchCaptures(query, index, history, exists, [&](std::vector<SearchResult>&& batch) {
            outcome.batches.push_back(batch.size());
            outcome.results.insert(outcome.results.end(), batch.begin(), batch.end());
            return true;
        }).noCandidates;
    for (SearchResult& result : outcome.results)
        if (result.snippet.isNull())
            result.snippet =
                resultSnippet(result.path, index.textsOf({result.path}).value(result.path), query);
    return outcome;
}

class SearchCapturesTest : public ::testing::Test {
  protected:
    // The data hold one case of each kind: new.png is in the history twice, gone.png is in history
    // and index but not on disk, indexed only.png is missing from the history, and plain.png has
    // neither date nor text.
    QSet<QString> onDisk{"/c/new.png", "/c/old.png", "/c/indexed only.png", "/c/cafe menu.png",
                         "/c/plain.png"};
    // Looks at onDisk when it is called, so a test may add files after the fixture is built.
    std::function<bool(const QString&)> exists = [this](const QString& path) {
        return onDisk.contains(path);
    };
    std::vector<HistoryItem> history{{"/c/new.png", 300}, {"/c/cafe menu.png", 250},
                                     {"/c/old.png", 100}, {"/c/new.png", 50},
                                     {"/c/gone.png", 40}, {"/c/plain.png", std::nullopt}};
    // Must be declared before the indexes: they take their file paths from it, and as members are
    // destroyed in reverse order, they are gone before the directory is removed.
    QTemporaryDir dir;
    SqliteTextIndex index{dir.filePath(QStringLiteral("TextIndex.sqlite")), foldedForSearch};
    SqliteTextIndex emptyIndex{dir.filePath(QStringLiteral("Empty.sqlite")), foldedForSearch};

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test searches a
        // half-filled index.
        ASSERT_TRUE(index.addTextsNow({{"/c/new.png", QStringLiteral("Order total at the CAFÉ: 12")},
                                       {"/c/old.png", letters(100)},
                                       {"/c/indexed only.png", QStringLiteral("cafe receipt")},
                                       {"/c/gone.png", QStringLiteral("cafe")}}));
    }
    // The paths found, sorted.
    QStringList paths(const QString& query) {
        QStringList found;
        for (const SearchResult& result : searchAll(query, index, history, exists).results)
            found << result.path;
        found.sort();
        return found;
    }
};

TEST_F(SearchCapturesTest, TextMatchesNameFallbackNewestFirst) {
    const Outcome outcome = searchAll(QStringLiteral("café"), index, history, exists);
    EXPECT_FALSE(outcome.noCandidates);
    // new.png is listed once, with the later of its two dates. The indexed file the history does
    // not know gets date 0 and so comes last. gone.png holds the word as well but is left out
    // because it does not exist.
    const std::vector<SearchResult> expected{
        {"/c/new.png", 300, QStringLiteral("Order total at the CAFÉ: 12")},
        {"/c/cafe menu.png", 250, QStringLiteral("Matched by filename")},
        {"/c/indexed only.png", 0, QStringLiteral("cafe receipt")},
    };
    EXPECT_EQ(outcome.results, expected);
}

TEST_F(SearchCapturesTest, EmptyQueryListsEveryExistingCandidate) {
    const Outcome outcome = searchAll(QString(), index, history, exists);
    // Five is the number of files on disk: the second entry of new.png adds nothing and gone.png
    // is dropped.
    ASSERT_EQ(outcome.results.size(), 5u);
    EXPECT_EQ(outcome.results[0].path, QStringLiteral("/c/new.png"));
    EXPECT_EQ(outcome.results[2], (SearchResult{"/c/old.png", 100, letters(80)}));
    // Undated results come last: the file without text shows its name.
    QStringList lastTwo{outcome.results[3].snippet, outcome.results[4].snippet};
    lastTwo.sort();
    EXPECT_EQ(lastTwo, (QStringList{QStringLiteral("cafe receipt"), QStringLiteral("plain.png")}));
}

TEST_F(SearchCapturesTest, NoCandidatesAndNoMatches) {
    // Either source alone is enough for candidates to exist: index without history, or history
    // without index. The flag therefore tells "nothing to search" from "searched and found
    // nothing".
    EXPECT_TRUE(searchAll(QStringLiteral("x"), emptyIndex, {}, exists).noCandidates);
    EXPECT_FALSE(searchAll(QStringLiteral("x"), index, {}, exists).noCandidates);
    EXPECT_FALSE(searchAll(QStringLiteral("x"), emptyIndex, history, exists).noCandidates);
    const Outcome none = searchAll(QStringLiteral("xyz"), index, history, exists);
    EXPECT_FALSE(none.noCandidates);
    EXPECT_TRUE(none.results.empty());
    EXPECT_EQ(noMatchText(QStringLiteral("xyz")), QStringLiteral("No captures match \"xyz\"."));
    EXPECT_EQ(noMatchText(QString()), QStringLiteral("No captures match \"\"."));
    // Every file gone: candidates, but no results even for an empty query.
    EXPECT_TRUE(searchAll(QString(), index, history, [](const QString&) { return false; }).results.empty());
}

// A long list: the history's files first, then the index's, the most recently indexed
// first; the first screenful comes at once with its snippets, the rest after it, its
// snippets left to be made when shown; a search told to stop reads no further.
TEST(SearchCaptures, LongListsComeInOrderFirstScreenFirst) {
    QTemporaryDir dir;
    SqliteTextIndex index{dir.filePath(QStringLiteral("TextIndex.sqlite")), foldedForSearch};
    const int count = 3 * FIRST_SCREEN_RESULTS;
    QStringList indexed; // oldest first
    for (int i = 0; i < count; ++i) {
        indexed << QStringLiteral("/c/%1.png").arg(i, 3, 10, QLatin1Char('0'));
        // Texts are added one by one so that the order of indexing is certain; the results must
        // come back in the reverse of it.
        ASSERT_TRUE(index.addTextsNow({{indexed.last(), QStringLiteral("Quarterly report page %1").arg(i)}}));
    }
    // This file is in both sources. Its history entry puts it first, and it must not turn up again
    // at its place among the indexed files.
    const QString dated = indexed[10];
    const std::vector<HistoryItem> history{{dated, 500}};
    QStringList expected{dated};
    for (qsizetype i = indexed.size() - 1; i >= 0; --i)
        if (indexed[i] != dated) expected << indexed[i];
    const auto exists = [](const QString&) { return true; };

    // The three queries take different ways through the index: everything, a longer word, and two
    // letters too short for a trigram. Each must give the same order.
    for (const QString& query : {QString(), QStringLiteral("REPORT"), QStringLiteral("ep")}) {
        SCOPED_TRACE(query.toStdString());
        const Outcome outcome = searchAll(query, index, history, exists);
        QStringList found;
        for (const SearchResult& result : outcome.results)
            found << result.path;
        EXPECT_EQ(found, expected);
        ASSERT_GE(outcome.batches.size(), 2u);
        EXPECT_EQ(outcome.batches.front(), size_t(FIRST_SCREEN_RESULTS));
        EXPECT_EQ(outcome.results[0].date, 500);
        // The second result is the file indexed last, page 119, which means 120 files and 40
        // results on the first screen. If FIRST_SCREEN_RESULTS changes, this number has to change
        // with it.
        EXPECT_EQ(outcome.results[1].snippet, QStringLiteral("Quarterly report page 119"));
    }

    std::vector<SearchResult> seen;
    // Refusing the first batch must end the search with that batch alone. The snippets are checked
    // as delivered, because searchAll would fill in any that were missing.
    const SearchEnd end = searchCaptures({}, index, history, exists, [&](std::vector<SearchResult>&& batch) {
        seen.insert(seen.end(), batch.begin(), batch.end());
        return false;
    });
    EXPECT_TRUE(end.stopped);
    ASSERT_EQ(seen.size(), size_t(FIRST_SCREEN_RESULTS));
    for (const SearchResult& result : seen)
        EXPECT_FALSE(result.snippet.isNull()) << result.path.toStdString();
}

// Folding may lengthen a text ("ß" becomes "ss", "ﬁ" becomes "fi") or shorten it (marks
// dropped); matches and the 40 characters around them still count in the text as written.
TEST(MatchSnippet, TextsThatChangeLengthWhenFolded) {
    const QString korean = QStringLiteral("회의록 스크린샷 ");
    struct Row {
        const char* name;
        QString text;
        QString query;
        std::optional<QString> snippet;
    };
    const Row rows[] = {
        {"Hangul before the match", korean + letters(50) + QStringLiteral("needle"), QStringLiteral("NEEDLE"),
         ELLIPSIS + letters(40) + QStringLiteral("needle")},
        {"Hangul query in Hangul text", QStringLiteral("회의록 요약 2024"), QStringLiteral("요약"),
         QStringLiteral("회의록 요약 2024")},
        {"sharp s in the text", QStringLiteral("Hauptstraße 5"), QStringLiteral("STRASSE"),
         QStringLiteral("Hauptstraße 5")},
        {"sharp s in the query", QStringLiteral("HAUPTSTRASSE 5"), QStringLiteral("straße"),
         QStringLiteral("HAUPTSTRASSE 5")},
        {"sharp s counted as one character", QString(QStringLiteral("ß")).repeated(45) + QStringLiteral("x"),
         QStringLiteral("X"), ELLIPSIS + QString(QStringLiteral("ß")).repeated(40) + QStringLiteral("x")},
        {"fi ligature", QStringLiteral("ﬁnal report"), QStringLiteral("FINAL"),
         QStringLiteral("ﬁnal report")},
        {"dotted capital I, the match taking the last one",
         QString(QStringLiteral("İ")).repeated(45) + QStringLiteral("stanbul"), QStringLiteral("istanbul"),
         ELLIPSIS + QString(QStringLiteral("İ")).repeated(41) + QStringLiteral("stanbul")},
        {"combining marks in the query", QStringLiteral("CAFE MENU"), QStringLiteral("cafe\u0301"),
         QStringLiteral("CAFE MENU")},
        {"emoji around the match",
         QString(QStringLiteral("👍")).repeated(45) + QStringLiteral("Done") +
             QString(QStringLiteral("🎉")).repeated(45),
         QStringLiteral("done"),
         ELLIPSIS + QString(QStringLiteral("👍")).repeated(40) + QStringLiteral("Done") +
             QString(QStringLiteral("🎉")).repeated(40) + ELLIPSIS},
        {"dotless i is its own letter", QStringLiteral("kırmızı"), QStringLiteral("kirmizi"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matchSnippet(row.text, row.query), row.snippet);
    }
}

// Case and diacritics are ignored, nothing else: a letter that only looks like another
// with a mark (a Hangul syllable and its final consonant, a voiced kana) stays itself.
TEST(MatchSnippet, CaseAndDiacriticsOnlyAreIgnored) {
    struct Row {
        const char* name;
        QString text;
        QString query;
        bool found;
    };
    // Plain removal of marks after decomposition would go too far. A Hangul syllable decomposes
    // into its letters, so 하 would be found at the start of 한, and a voiced kana into the plain
    // kana and a mark, so ガ would turn into カ. Latin, Greek, Cyrillic and Vietnamese marks do have
    // to go, including two stacked on one letter, as in ệ.
    const Row rows[] = {
        {"a syllable does not match a longer one", QStringLiteral("한국어"), QStringLiteral("하"), false},
        {"nor one with another final consonant", QStringLiteral("할 일"), QStringLiteral("하"), false},
        {"nor one with a final consonant", QStringLiteral("함께"), QStringLiteral("하"), false},
        {"a whole syllable", QStringLiteral("한국어 회의"), QStringLiteral("한"), true},
        {"a syllable that is there", QStringLiteral("하루"), QStringLiteral("하"), true},
        {"two syllables", QStringLiteral("서울 한국어 교실"), QStringLiteral("한국"), true},
        {"Latin accents in the text", QStringLiteral("Le CAFÉ"), QStringLiteral("cafe"), true},
        {"Latin accents in the query", QStringLiteral("CAFE"), QStringLiteral("café"), true},
        {"Greek tonos and case", QStringLiteral("Ωμέγα Αθήνα"), QStringLiteral("ΑΘΗΝΑ"), true},
        {"Greek final sigma", QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδός"), true},
        {"Cyrillic diaeresis", QStringLiteral("Ёлка"), QStringLiteral("елка"), true},
        {"Cyrillic stress mark", QStringLiteral("молоко\u0301"), QStringLiteral("МОЛОКО"), true},
        {"Vietnamese stacked marks", QStringLiteral("Tiếng Việt"), QStringLiteral("TIENG VIET"), true},
        {"Vietnamese marks in the query", QStringLiteral("NGUYEN"), QStringLiteral("Nguyễn"), true},
        {"a voiced kana is another letter", QStringLiteral("ガイド"), QStringLiteral("カイド"), false},
        {"and the other way", QStringLiteral("カイド"), QStringLiteral("ガイド"), false},
        {"a semi-voiced kana too", QStringLiteral("パン"), QStringLiteral("ハン"), false},
        {"a voiced kana finds itself", QStringLiteral("東京ガイド"), QStringLiteral("ガイ"), true},
        {"hiragana is not katakana", QStringLiteral("かいぎ"), QStringLiteral("カイギ"), false},
        {"a single ideograph", QStringLiteral("東京駅 3番線"), QStringLiteral("駅"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matchSnippet(row.text, row.query).has_value(), row.found);
    }
    // The 40 characters around a match still count in the text as written.
    const QString korean = QString(QStringLiteral("한")).repeated(45);
    // After the matched 국 come 어 and 39 of the 45 syllables, together 40 characters.
    EXPECT_EQ(matchSnippet(korean + QStringLiteral("국어") + korean, QStringLiteral("국")),
              ELLIPSIS + QString(QStringLiteral("한")).repeated(40) + QStringLiteral("국어") +
                  QString(QStringLiteral("한")).repeated(39) + ELLIPSIS);
    const QString vietnamese = QString(QStringLiteral("ệ")).repeated(45);
    EXPECT_EQ(matchSnippet(vietnamese + QStringLiteral("x"), QStringLiteral("X")),
              ELLIPSIS + QString(QStringLiteral("ệ")).repeated(40) + QStringLiteral("x"));
}

// U+0000 (an old entry's "\u0000") is a break in stored and queried text alike.
TEST_F(SearchCapturesTest, ANulInATextOrAQueryIsABreak) {
    const QString nul(QChar(0));
    ASSERT_TRUE(
        index.addTextsNow({{"/c/plain.png", QStringLiteral("Ticket") + nul + QStringLiteral("Gate 12") + nul +
                                                QStringLiteral("Platform")}}));
    EXPECT_EQ(foldedForSearch(QStringLiteral("a") + nul + QStringLiteral("B")), QStringLiteral("a b"));
    // So is a lone surrogate, which would otherwise be written out as U+FFFD.
    EXPECT_EQ(foldedForSearch(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("B") + QChar(0xDFFF)),
              QStringLiteral("a b "));
    EXPECT_EQ(paths(QStringLiteral("platform")), QStringList{"/c/plain.png"});
    EXPECT_EQ(paths(QStringLiteral("ticket gate")), QStringList{"/c/plain.png"});
    EXPECT_EQ(paths(QStringLiteral("ticket") + nul + QStringLiteral("gate")), QStringList{"/c/plain.png"});
    // The leading break is not trimmed: the query folds to a blank and "pl", and finds the blank
    // the stored break before Platform became.
    EXPECT_EQ(paths(nul + QStringLiteral("Pl")), QStringList{"/c/plain.png"});
}

TEST_F(SearchCapturesTest, KoreanFileNamesMatchByName) {
    const QString meeting = QStringLiteral("/c/회의록 스크린샷 2024-05-01 at 10.22.13 PM-framed.png");
    const QString afternoon = QStringLiteral("/c/스크린샷 2024-05-01 오후.png");
    const std::vector<HistoryItem> koreanHistory{{meeting, 200}, {afternoon, 100}};
    const auto anyExists = [](const QString&) { return true; };
    const auto namesFound = [&](const QString& query) {
        QStringList found;
        // The index is empty, so a hit can come from the file name alone. Results are not sorted
        // here, which makes the lists check newest first as well.
        for (const SearchResult& result : searchAll(query, emptyIndex, koreanHistory, anyExists).results) {
            EXPECT_EQ(result.snippet, QStringLiteral("Matched by filename"));
            found.append(result.path);
        }
        return found;
    };
    EXPECT_EQ(namesFound(QStringLiteral("png")), (QStringList{meeting, afternoon}));
    EXPECT_EQ(namesFound(QStringLiteral("framed")), QStringList{meeting});
    EXPECT_EQ(namesFound(QStringLiteral("오후")), QStringList{afternoon});
    EXPECT_EQ(namesFound(QStringLiteral("스크린샷")), (QStringList{meeting, afternoon}));
}

// The index answers short queries by a scan and longer ones by its trigram index: both
// find the same texts and names as a plain search would.
TEST_F(SearchCapturesTest, ShortAndLongQueriesFindTheSame) {
    // Gives plain.png a text and adds scan.png, whose text contains a real U+FFFD, the character a
    // badly converted surrogate would turn into. If lone surrogates were converted that way, the
    // queries with one would wrongly find it.
    ASSERT_TRUE(index.addTextsNow({{"/c/plain.png", QStringLiteral("Say \"hi\" to Ωmega — 12%")},
                                   {"/c/scan.png", QStringLiteral("Bad scan\uFFFDdata")}}));
    // scan.png is not in the history; it becomes a candidate through the index, but would be
    // dropped if it did not exist.
    onDisk.insert("/c/scan.png");
    const QChar high(0xD800), low(0xDC00);
    struct Row {
        const char* name;
        QString query;
        QStringList paths;
    };
    // The single É folds to e and is found in four files, once only through the name cafe
    // menu.png. Quotes and OR must reach the index as plain characters, so "hi OR cafe" finds
    // nothing. A query that is just a mark folds to nothing and must find nothing, unlike an empty
    // query, which lists every file.
    const Row rows[] = {
        {"one character, text and name",
         QStringLiteral("É"),
         {"/c/cafe menu.png", "/c/indexed only.png", "/c/new.png", "/c/plain.png"}},
        {"two characters, only in a name", QStringLiteral("nu"), {"/c/cafe menu.png"}},
        {"two characters", QStringLiteral("12"), {"/c/new.png", "/c/plain.png"}},
        {"three characters across a blank", QStringLiteral("e r"), {"/c/indexed only.png"}},
        {"only in a name, indexed file", QStringLiteral("plain.p"), {"/c/plain.png"}},
        {"quotes are text, not query syntax", QStringLiteral("\"hi\""), {"/c/plain.png"}},
        {"query syntax is text", QStringLiteral("hi OR cafe"), {}},
        {"folded non-Latin text", QStringLiteral("ωMEGA"), {"/c/plain.png"}},
        {"a mark alone folds to nothing", QStringLiteral("\u0301"), {}},
        {"a lone surrogate is no U+FFFD", QStringLiteral("scan") + high + QStringLiteral("data"), {}},
        {"a lone low surrogate is no U+FFFD", QStringLiteral("n") + low + QStringLiteral("d"), {}},
        {"a lone surrogate is a break",
         QStringLiteral("bad") + low + QStringLiteral("scan"),
         {"/c/scan.png"}},
        // As U+0000 alone is: a blank, found in every text or name that has one.
        {"a lone surrogate alone is a blank",
         QString(high),
         {"/c/cafe menu.png", "/c/indexed only.png", "/c/new.png", "/c/plain.png", "/c/scan.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paths(row.query), row.paths);
    }
}

// An index that, as a scan of every row does, asks many times with no paths before it
// hands its one match, the oldest entry.
class ScanningIndex : public TextIndexStore {
  public:
    static constexpr int ASKS = 100;
    int asked = 0; // empty chunks handed before the scan stopped or ended

    void setText(const QString&, const QString&) override {}
    void addTexts(const QMap<QString, QString>&) override {}
    void addMissingTexts(const QMap<QString, QString>&, std::function<void(bool)>) override {}
    bool addTextsNow(const QMap<QString, QString>&) override { return true; }
    // Makes the index count as a source of candidates, as the test passes no history.
    bool isEmpty() override { return false; }
    QMap<QString, QString> texts() override { return {{OLDEST, QStringLiteral("駅")}}; }
    void pathsContaining(const QString&, const std::function<bool(const QStringList&)>& chunk) override {
        // Empty chunks give the search a chance to stop while there is nothing to report. A false
        // answer ends the scan at once and leaves asked at the number of that chunk, before the
        // match is handed over.
        for (asked = 1; asked <= ASKS; ++asked)
            if (!chunk({})) return;
        chunk({OLDEST});
    }
    QHash<QString, QString> textsOf(const QStringList& paths) override {
        return paths.contains(OLDEST) ? QHash<QString, QString>{{OLDEST, QStringLiteral("駅")}}
                                      : QHash<QString, QString>{};
    }

    static inline const QString OLDEST = QStringLiteral("/c/oldest.png");
};

// A search cancelled while the index finds nothing stops there: nothing more is read
// nor delivered. Not cancelled, it reads to the match.
TEST(SearchCaptures, ACancelledSearchStopsWhileTheIndexFindsNothing) {
    const auto exists = [](const QString&) { return true; };
    // Three cancels at the third question; zero never does, because the counter is raised before
    // it is compared and so starts at 1.
    for (const int cancelAt : {3, 0}) {
        SCOPED_TRACE(cancelAt);
        // A new index for each round, so the count starts afresh.
        ScanningIndex index;
        int cancelAsks = 0;
        std::vector<SearchResult> delivered;
        const SearchEnd end = searchCaptures(
            QStringLiteral("駅"), index, {}, exists,
            [&](std::vector<SearchResult>&& batch) {
                delivered.insert(delivered.end(), batch.begin(), batch.end());
                return true;
            },
            [&] { return ++cancelAsks == cancelAt; });
        if (cancelAt) {
            EXPECT_TRUE(end.stopped);
            EXPECT_TRUE(delivered.empty());
            // Equality shows that the search asks about cancelling once for each empty chunk;
            // asking less often would let the scan run on past the third.
            EXPECT_EQ(index.asked, cancelAt);
        } else {
            EXPECT_FALSE(end.stopped);
            ASSERT_EQ(delivered.size(), 1u);
            EXPECT_EQ(delivered[0].path, ScanningIndex::OLDEST);
        }
    }
}

} // namespace
