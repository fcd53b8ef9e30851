// History records without a numeric date, as an older version or a hand edit leaves them:
// the window, the session story and the search all show them, and nothing the library
// writes back loses them.
#include "TestSupport.h"
#include "core/CaptureRecords.h"
#include "library/CaptureHistory.h"
#include "library/CaptureSearch.h"
#include "library/CompositeExports.h"
#include "library/ElidedLabel.h"
#include "library/HistoryWindow.h"
#include "library/LibraryFixture.h"
#include "library/SearchWindow.h"

#include <QAbstractItemModel>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The settings key the tests use to plant the history and to read it back.
const QString STORED_HISTORY = QStringLiteral("captureHistory");

// Plants three records whose files all exist: one without a date, one with a numeric date and one
// whose date is text. Each image is a single plain colour, and each file name contains "date",
// which the search by name relies on.
class UndatedHistoryTest : public LibraryFixture {
  protected:
    void SetUp() override {
        dated = writeImage(QStringLiteral("caps/dated.png"), 300, 600, Qt::red);
        noDate = writeImage(QStringLiteral("caps/no date.png"), 300, 600, Qt::green);
        textDate = writeImage(QStringLiteral("caps/text date.png"), 300, 600, Qt::blue);
        // Newest first as stored; the undated ones around a dated one.
        settings.setJson(STORED_HISTORY, QJsonArray{QJsonObject{{"path", noDate}},
                                                 QJsonObject{{"path", dated}, {"date", 200.0}},
                                                 QJsonObject{{"path", textDate}, {"date", "last Tuesday"}}});
    }

    // Reads the settings afresh on each call, so it shows what has been written back since; a
    // missing key gives an empty array.
    QJsonArray stored() const { return settings.json(STORED_HISTORY).value_or(QJsonValue()).toArray(); }

    QString dated, noDate, textDate;
};

TEST_F(UndatedHistoryTest, TheWindowShowsTheNameAndADashAndPruningKeepsTheRecordAsStored) {
    // No image is written at this path, so its record is the one to be pruned. It has a numeric
    // date, so the missing file is what sets it apart from the dated record that stays.
    const QString gone = path(QStringLiteral("caps/gone.png"));
    QJsonArray history = stored();
    history.append(QJsonObject{{"path", gone}, {"date", 100.0}});
    settings.setJson(STORED_HISTORY, history);

    CaptureHistory window{context(), preview};
    window.showHistory();
    ASSERT_TRUE(window.historyWindow());
    EXPECT_EQ(window.historyPaths(), (QStringList{noDate, dated, textDate}));
    QStringList rows;
    // The indexes below rely on one label per row, found in the order of the rows.
    for (ElidedLabel* label : window.historyWindow()->findChildren<ElidedLabel*>())
        rows << label->fullText();
    ASSERT_EQ(rows.size(), 3);
    // Without a numeric date the row ends after the dash and its space.
    EXPECT_EQ(rows[0], QStringLiteral("no date.png — "));
    // The expected text comes from historyRowText, so no date format is fixed here.
    EXPECT_EQ(rows[1], historyRowText({dated, 200.0}));
    EXPECT_EQ(rows[2], QStringLiteral("text date.png — "));

    // The gone file's record went; the others are written back as they were stored.
    EXPECT_EQ(stored(),
              (QJsonArray{QJsonObject{{"path", noDate}}, QJsonObject{{"path", dated}, {"date", 200.0}},
                          QJsonObject{{"path", textDate}, {"date", "last Tuesday"}}}));
}

TEST_F(UndatedHistoryTest, TheSessionStoryTakesThemLabelledByName) {
    CompositeExports exports{context(), QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26))};
    exports.exportSessionStory();
    // A count of 3 shows that neither undated record was skipped, and the list holds this one
    // message alone.
    EXPECT_EQ(frame.flashes, QStringList{QStringLiteral("Session Story saved — 3 shots ✓")});
}

TEST_F(UndatedHistoryTest, TheSearchListsThemLastWithoutADate) {
    CaptureSearch search{context(), preview};
    search.searchOCRLibrary();
    // The search finishes later, while events run, so the results are read only once it is no
    // longer searching.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 10000));
    // The dated record moves ahead of the one stored before it; the undated two keep their stored
    // order.
    EXPECT_EQ(search.ocrSearchPaths(), (QStringList{dated, noDate, textDate}));
    QAbstractItemModel* model = search.ocrSearchWindow()->resultList()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("no date.png — "));
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("text date.png — "));

    // Found by name too.
    search.ocrSearchWindow()->queryField()->setText(QStringLiteral("DATE"));
    search.refreshOCRResults();
    // The refresh is a new search and needs its own wait, or the paths could still be those of the
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 10000));
    EXPECT_EQ(search.ocrSearchPaths(), (QStringList{dated, noDate, textDate}));
}

} // namespace
