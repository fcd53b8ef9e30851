#include "library/CaptureSearch.h"

#include "TestSupport.h"
#include "library/ElidedLabel.h"
#include "library/LibraryFixture.h"
#include "library/SearchWindow.h"
#include "platform/TextRecognitionPool.h"

#include <QLabel>
#include <QLineEdit>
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

    QStringList labels() const {
        QStringList texts;
        for (QLabel* label : search.ocrSearchWindow()->findChildren<QLabel*>()) {
            auto* elided = qobject_cast<ElidedLabel*>(label);
            texts << (elided ? elided->fullText() : label->text());
        }
        return texts;
    }
    QPushButton* button(const QString& title, int n = 0) const {
        int seen = 0;
        for (QPushButton* b : search.ocrSearchWindow()->findChildren<QPushButton*>())
            if (b->text() == title && seen++ == n) return b;
        return nullptr;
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
    EXPECT_EQ(search.ocrSearchPaths(), (QStringList{a, b}));

    window->queryField()->setText(QStringLiteral("  café "));
    QTest::keyClick(window->queryField(), Qt::Key_Return);
    EXPECT_EQ(search.ocrSearchPaths(), QStringList{a});
    EXPECT_TRUE(labels().contains(QStringLiteral("Welcome to the CAFE")));

    window->queryField()->setText(QStringLiteral("invoice"));
    QTest::mouseClick(button(QStringLiteral("Search")), Qt::LeftButton);
    EXPECT_EQ(search.ocrSearchPaths(), QStringList{b});
    QTest::mouseClick(button(QStringLiteral("Open")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("Reveal")), Qt::LeftButton);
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
    EXPECT_TRUE(search.ocrSearchPaths().isEmpty());
    EXPECT_TRUE(labels().contains(QStringLiteral("No captures match \"xyz\".")));

    // Only blanks: the empty query, every candidate listed.
    window->queryField()->setText(QStringLiteral("   "));
    QTest::keyClick(window->queryField(), Qt::Key_Return);
    EXPECT_EQ(search.ocrSearchPaths(), (QStringList{a, b}));
    window->queryField()->setText(QStringLiteral("xyz"));

    // Closed and chosen again: the same window with its query.
    window->close();
    search.searchOCRLibrary();
    EXPECT_EQ(search.ocrSearchWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->queryText(), QStringLiteral("xyz"));
}

TEST_F(CaptureSearchTest, WithoutHistoryOrIndex) {
    search.refreshOCRResults(); // never built: nothing happens
    EXPECT_FALSE(search.ocrSearchWindow());
    search.searchOCRLibrary();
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
    EXPECT_EQ(fresh.ocrSearchWindow()->findChild<QLabel*>()->text(),
              QStringLiteral("No index yet — press Rebuild Index."));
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
