#include "library/CaptureSearch.h"

#include "TestSupport.h"
#include "library/LibraryFixture.h"
#include "library/SearchResultsModel.h"
#include "library/SearchWindow.h"
#include "platform/TextRecognitionPool.h"

#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CaptureSearchTest : public LibraryFixture {
  protected:
    void SetUp() override {
        recognizer->setLines({QStringLiteral("Total 12"), QStringLiteral("Thank you")});
        a = writeImage(QStringLiteral("a.png"), 40, 40, Qt::red);
        b = writeImage(QStringLiteral("b.png"), 40, 40, Qt::blue);
        notes = writeBytes(QStringLiteral("notes.txt"), "no image");
    }

    // Runs the event loop until the search has listed everything it found.
    static void waitForResults(CaptureSearch& of) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !of.isSearching(); }, 10000));
    }
    void waitForResults() { waitForResults(search); }
    // The message over the list, then each row's text and snippet.
    QStringList labels() const {
        SearchWindow* window = search.ocrSearchWindow();
        QStringList texts;
        if (!window->message().isEmpty()) texts << window->message();
        QAbstractItemModel* model = window->resultList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString()
                  << model->index(row, 0).data(SearchResultsModel::SnippetRole).toString();
        return texts;
    }
    QPushButton* button(const QString& title) const {
        for (QPushButton* b : search.ocrSearchWindow()->findChildren<QPushButton*>())
            if (b->text() == title) return b;
        return nullptr;
    }
    // Clicks a result's "Open" or "Reveal" where the list draws it.
    void clickResult(int row, const QString& title) {
        SearchWindow* window = search.ocrSearchWindow();
        const QRect at = window->buttonRect(row, title);
        ASSERT_TRUE(at.isValid()) << title.toStdString();
        QTest::mouseClick(window->resultList()->viewport(), Qt::LeftButton, {}, at.center());
    }
    void waitForFlash(const QString& message) {
        for (int i = 0; i < 500 && !frame.flashes.contains(message); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(frame.flashes.contains(message)) << frame.flashes.join(QLatin1Char('|')).toStdString();
    }

    CaptureSearch search{context(), preview};
    QString a, b, notes;
};

TEST_F(CaptureSearchTest, TheWindowSearchesOnReturnAndOnTheButton) {
    storeHistory({{a, 200}, {b, 100}});
    textIndex.addTextsNow({{a, QStringLiteral("Welcome to the CAFE")}, {b, QStringLiteral("Invoice")}});
    search.searchOCRLibrary();
    SearchWindow* window = search.ocrSearchWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search Captures by Text"));
    EXPECT_EQ(window->size(), QSize(520, 560));
    EXPECT_EQ(window->queryField()->placeholderText(), QStringLiteral("Type a word from a capture…"));
    EXPECT_TRUE(button(QStringLiteral("Rebuild Index")));
    // The empty query lists both, newest first.
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(), (QStringList{a, b}));

    window->queryField()->setText(QStringLiteral("  café "));
    QTest::keyClick(window->queryField(), Qt::Key_Return);
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(), QStringList{a});
    EXPECT_TRUE(labels().contains(QStringLiteral("Welcome to the CAFE")));

    window->queryField()->setText(QStringLiteral("invoice"));
    QTest::mouseClick(button(QStringLiteral("Search")), Qt::LeftButton);
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(), QStringList{b});
    clickResult(0, QStringLiteral("Open"));
    clickResult(0, QStringLiteral("Reveal"));
    EXPECT_EQ(preview.opened, QStringList{b});
    EXPECT_EQ(revealed(), QStringList{b});
    for (int row : {-1, 1, 99}) {
        search.openOCRResult(row);
        search.revealOCRResult(row);
    }
    EXPECT_EQ(preview.opened.size(), 1);
    EXPECT_EQ(desktop.revealed.size(), 1u);

    window->queryField()->setText(QStringLiteral("xyz"));
    search.refreshOCRResults();
    waitForResults();
    EXPECT_TRUE(search.ocrSearchPaths().isEmpty());
    EXPECT_EQ(labels(), QStringList{QStringLiteral("No captures match \"xyz\".")});

    // Only blanks: the empty query, every candidate listed.
    window->queryField()->setText(QStringLiteral("   "));
    QTest::keyClick(window->queryField(), Qt::Key_Return);
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(), (QStringList{a, b}));
    EXPECT_TRUE(window->message().isEmpty());
    window->queryField()->setText(QStringLiteral("xyz"));

    // Closed and chosen again: the same window with its query.
    window->close();
    search.searchOCRLibrary();
    EXPECT_EQ(search.ocrSearchWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->queryText(), QStringLiteral("xyz"));
}

// A list longer than the window: rows show their name and date, snippets are made for
// the rows scrolled to, the newest query wins, and a row's buttons act on that row of
// the list shown.
TEST_F(CaptureSearchTest, ALongListActsOnTheRowClicked) {
    QStringList files; // the oldest indexed first
    for (int i = 0; i < 150; ++i) {
        files << writeBytes(QStringLiteral("page%1.png").arg(i), "x");
        ASSERT_TRUE(
            textIndex.addTextsNow({{files.last(), QStringLiteral("Quarterly report page %1").arg(i)}}));
    }
    const double when = 1700000000;
    storeHistory({{files[3], when}});
    search.searchOCRLibrary();
    SearchWindow* window = search.ocrSearchWindow();
    window->queryField()->setText(QStringLiteral("report"));
    search.refreshOCRResults();
    // Superseded at once: only the newer query's results are listed.
    window->queryField()->setText(QStringLiteral("page 14"));
    search.refreshOCRResults();
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(),
              (QStringList{files[149], files[148], files[147], files[146], files[145], files[144], files[143],
                           files[142], files[141], files[140], files[14]}));

    window->queryField()->setText(QStringLiteral("report"));
    QTest::keyClick(window->queryField(), Qt::Key_Return);
    waitForResults();
    QAbstractItemModel* model = window->resultList()->model();
    ASSERT_EQ(model->rowCount(), 150);
    const QDateTime date = QDateTime::fromSecsSinceEpoch(qint64(when));
    struct Row {
        int row;
        QString text;
        QString path;
    };
    const Row rows[] = {
        {0, QStringLiteral("page3.png — ") + QLocale::system().toString(date, QLocale::ShortFormat),
         files[3]},
        {1, QStringLiteral("page149.png — "), files[149]},
        {140, QStringLiteral("page10.png — "), files[10]},
        {149, QStringLiteral("page0.png — "), files[0]},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        const QModelIndex index = model->index(row.row, 0);
        window->resultList()->scrollTo(index);
        EXPECT_EQ(index.data().toString(), row.text);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !index.data(SearchResultsModel::SnippetRole).toString().isEmpty(); }, 10000));
        EXPECT_EQ(index.data(SearchResultsModel::SnippetRole).toString(),
                  QStringLiteral("Quarterly report page ") + QFileInfo(row.path).baseName().mid(4));
        clickResult(row.row, QStringLiteral("Open"));
        clickResult(row.row, QStringLiteral("Reveal"));
        EXPECT_EQ(preview.opened.last(), row.path);
        EXPECT_EQ(revealed().last(), row.path);
    }
}

TEST_F(CaptureSearchTest, WithoutHistoryOrIndex) {
    search.refreshOCRResults(); // never built: nothing happens
    EXPECT_FALSE(search.ocrSearchWindow());
    search.searchOCRLibrary();
    waitForResults();
    EXPECT_EQ(labels(), QStringList{QStringLiteral("No index yet — press Rebuild Index.")});
    EXPECT_TRUE(search.ocrSearchPaths().isEmpty());
}

TEST_F(CaptureSearchTest, AnIndexThatIsNoDatabaseReadsAsNoIndexYet) {
    const QString file = writeBytes(QStringLiteral("broken/TextIndex.sqlite"), QByteArray(8192, '\x01'));
    SqliteTextIndex broken(file, foldedForSearch);
    CaptureRecords brokenRecords(settings, broken, recognitionPool, nullptr);
    const FeatureContext& shared = context();
    FeatureContext withBroken{shared.platform,    shared.settings,    shared.style,   shared.styleControl,
                              shared.menuKeys,    shared.lastCapture, brokenRecords,  shared.pools,
                              shared.frameWindow, shared.activity,    shared.keyLatch};
    CaptureSearch fresh(withBroken, preview);
    fresh.searchOCRLibrary();
    waitForResults(fresh);
    EXPECT_EQ(fresh.ocrSearchWindow()->message(), QStringLiteral("No index yet — press Rebuild Index."));
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath())
                  .entryList({QStringLiteral("TextIndex.sqlite.set-aside-*")})
                  .size(),
              1);
}

TEST_F(CaptureSearchTest, RebuildMergesWhatItFoundAndSaysHowMuch) {
    const QString other = QStringLiteral("/elsewhere/kept.png");
    storeHistory({{a, 3}, {notes, 2}, {b, 1}, {path(QStringLiteral("gone.png")), 0}});
    textIndex.addTextsNow({{other, QStringLiteral("kept")}, {a, QStringLiteral("old text")}});
    search.searchOCRLibrary();
    search.rebuildOCRIndex();
    EXPECT_EQ(frame.flashes.first(), QStringLiteral("Indexing 3 captures…"));
    waitForFlash(QStringLiteral("Indexed 2 captures"));
    const QMap<QString, QString> index = textIndex.texts();
    EXPECT_EQ(index.value(a), QStringLiteral("Total 12\nThank you"));
    EXPECT_EQ(index.value(b), QStringLiteral("Total 12\nThank you"));
    EXPECT_EQ(index.value(other), QStringLiteral("kept"));
    EXPECT_FALSE(index.contains(notes));
    // The window was refreshed with the new index.
    waitForResults();
    EXPECT_TRUE(labels().contains(QStringLiteral("Total 12 Thank you")));
}

TEST_F(CaptureSearchTest, RebuildThatFindsNoTextKeepsOldEntries) {
    recognizer->setLines({});
    storeHistory({{a, 3}});
    textIndex.addTextsNow({{a, QStringLiteral("old text")}});
    search.rebuildOCRIndex();
    waitForFlash(QStringLiteral("Indexed 0 captures"));
    EXPECT_EQ(textIndex.texts(), (QMap<QString, QString>{{a, QStringLiteral("old text")}}));
}

TEST_F(CaptureSearchTest, RebuildWithNothingToIndexStartsNoJob) {
    search.rebuildOCRIndex();
    storeHistory({{path(QStringLiteral("gone.png")), 1}});
    search.rebuildOCRIndex();
    EXPECT_EQ(frame.flashes, QStringList(2, QStringLiteral("No captures in history to index")));
    EXPECT_EQ(recognizer->calls(), 0);
}

TEST_F(CaptureSearchTest, RebuildPassesOverAFifoInTheHistory) {
    const testsupport::Fifo fifo(path(QStringLiteral("pipe.png")));
    ASSERT_TRUE(fifo.made());
    storeHistory({{fifo.path(), 2}, {a, 1}});
    search.rebuildOCRIndex();
    EXPECT_EQ(frame.flashes.first(), QStringLiteral("Indexing 2 captures…"));
    waitForFlash(QStringLiteral("Indexed 1 captures"));
    EXPECT_FALSE(textIndex.texts().contains(fifo.path()));
}

} // namespace
