/*
 * Checks the capture history from its pure helpers up to the window the user clicks in. The first
 * two tests call tidyHistory and historyRowText directly with literal values. The others store
 * records through the fixture, call showHistory, then read the window's child widgets and what the
 * fixture's preview, desktop and frame recorded. Stored history has to be in place before
 * showHistory, because that call tidies it and builds the rows. Rows are addressed by position, so
 * the order of the stored records decides which button or path a test gets.
 */
#include "library/CaptureHistory.h"

#include "library/ElidedLabel.h"
#include "library/HistoryWindow.h"
#include "library/LibraryFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(TidyHistory, DropsGoneFilesKeepsOrder) {
    // The last item has an empty path, which the predicate below accepts, so tidyHistory must drop
    // it by itself. The missing date of /c is no reason to drop it.
    const std::vector<HistoryItem> history{{"/a", 3}, {"/gone", 2}, {"/c", std::nullopt}, {"", 1}};
    const auto exists = [](const QString& path) { return path != QLatin1String("/gone"); };
    const TidiedHistory tidied = tidyHistory(history, exists);
    EXPECT_TRUE(tidied.changed);
    EXPECT_EQ(tidied.kept, (std::vector<HistoryItem>{{"/a", 3}, {"/c", std::nullopt}}));
    // With nothing dropped, changed stays false.
    EXPECT_FALSE(tidyHistory({{"/a", 3}}, exists).changed);
}

TEST(HistoryRowText, NameDashDate) {
    // Whole minutes, so nothing is lost when the time is turned into seconds since the epoch and
    // back.
    const QDateTime when(QDate(2026, 3, 14), QTime(15, 9));
    EXPECT_EQ(historyRowText({"/p/shot.png", double(when.toSecsSinceEpoch())}),
              QStringLiteral("shot.png — ") + QLocale::system().toString(when, QLocale::ShortFormat));
    // Without a date the dash and its trailing space remain.
    EXPECT_EQ(historyRowText({"/p/shot.png", std::nullopt}), QStringLiteral("shot.png — "));
}

class CaptureHistoryTest : public LibraryFixture {
  protected:
    CaptureHistory history{context(), preview};

    // Searches the window's whole widget tree, and gives an empty list while no window is open.
    template <class Widget> QList<Widget*> all() const {
        return history.historyWindow() ? history.historyWindow()->findChildren<Widget*>() : QList<Widget*>{};
    }
    // Finds the nth button with this title, counting from 0. The counter moves only on a matching
    // title, so ("Open", 1) is the second Open button whatever other buttons lie between. Gives
    // nullptr when there are too few.
    QPushButton* button(const QString& title, int n = 0) const {
        int seen = 0;
        for (QPushButton* b : all<QPushButton>())
            if (b->text() == title && seen++ == n) return b;
        return nullptr;
    }
    void waitForThumbnails() const {
        HistoryWindow* window = history.historyWindow();
        // With nothing pending the signal may never come again, and waiting for it would run into
        // the timeout.
        if (window->pendingThumbnails() == 0) return;
        QSignalSpy ready(window, &HistoryWindow::thumbnailsReady);
        ASSERT_TRUE(ready.wait(5000));
    }
};

TEST_F(CaptureHistoryTest, OpeningTidiesTheHistoryAndListsTheRest) {
    const QString a = writeImage(QStringLiteral("a.png"), 300, 600, Qt::red);
    const QString c = writeBytes(QStringLiteral("notes.txt"), "not an image");
    // gone.png is never written, so its record is the one to be tidied away.
    storeHistory({{a, 3}, {path(QStringLiteral("gone.png")), 2}, {c, 1}});
    history.showHistory();

    EXPECT_EQ(storedHistory(), (std::vector<CaptureRecord>{{a, 3}, {c, 1}}));
    EXPECT_TRUE(historyRewritten());
    EXPECT_EQ(history.historyPaths(), (QStringList{a, c}));
    HistoryWindow* window = history.historyWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Capture History"));
    EXPECT_EQ(window->size(), QSize(480, 560));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->rowCount(), 2);
    QStringList texts;
    for (ElidedLabel* label : all<ElidedLabel>())
        texts << label->fullText();
    EXPECT_EQ(texts, (QStringList{historyRowText({a, 3}), historyRowText({c, 1})}));

    // A thumbnail for the image, the file's icon for the text file.
    waitForThumbnails();
    const QList<QToolButton*> thumbnails = all<QToolButton>();
    ASSERT_EQ(thumbnails.size(), 2);
    EXPECT_EQ(thumbnails[0]->toolTip(), QStringLiteral("Show in Folder"));
    EXPECT_EQ(thumbnails[0]->size(), QSize(36, 48));
    const QImage shown = thumbnails[0]->icon().pixmap(QSize(36, 48)).toImage();
    ASSERT_FALSE(shown.isNull());
    // The middle pixel belongs to the picture even if scaling leaves margins at the edges.
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::red));
    EXPECT_FALSE(thumbnails[1]->icon().isNull());
}

TEST_F(CaptureHistoryTest, NothingStoredWhenEveryFileIsThere) {
    const QString a = writeImage(QStringLiteral("a.png"), 30, 60, Qt::red);
    storeHistory({{a, 3}});
    history.showHistory();
    EXPECT_FALSE(historyRewritten());
}

TEST_F(CaptureHistoryTest, AnEmptyHistorySaysSo) {
    history.showHistory();
    QStringList texts;
    for (QLabel* label : all<QLabel>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No captures yet — save one and it will appear here.")));
    EXPECT_TRUE(button(QStringLiteral("Clear History")));
    EXPECT_FALSE(button(QStringLiteral("Open")));
}

TEST_F(CaptureHistoryTest, OpenRevealAndRowChecks) {
    const QString a = writeImage(QStringLiteral("a.png"), 30, 60, Qt::red);
    const QString b = writeImage(QStringLiteral("b.png"), 30, 60, Qt::blue);
    storeHistory({{a, 3}, {b, 2}});
    history.showHistory();
    // Index 1 is the second row, which holds b.
    QTest::mouseClick(button(QStringLiteral("Open"), 1), Qt::LeftButton);
    EXPECT_EQ(preview.opened, QStringList{b});
    QTest::mouseClick(all<QToolButton>()[0], Qt::LeftButton);
    EXPECT_EQ(revealed(), QStringList{a});

    // With two rows the valid indexes are 0 and 1, so 2 is the first one past the end. Each of
    // these must be ignored, leaving both counts at 1.
    for (int row : {-1, 2, 1000}) {
        history.openHistoryItem(row);
        history.revealHistoryItem(row);
    }
    EXPECT_EQ(preview.opened.size(), 1);
    EXPECT_EQ(desktop.revealed.size(), 1u);

    // A file moved after the window opened: the row keeps the old path.
    QFile::rename(b, path(QStringLiteral("moved.png")));
    history.openHistoryItem(1);
    EXPECT_EQ(preview.opened.last(), b);
}

TEST_F(CaptureHistoryTest, ShownTwiceOneWindow) {
    history.showHistory();
    // A QPointer turns null when its object is destroyed, which shows that the first window is
    // gone rather than hidden.
    QPointer<HistoryWindow> first = history.historyWindow();
    history.showHistory();
    EXPECT_FALSE(first);
    EXPECT_TRUE(history.historyWindow());
}

TEST_F(CaptureHistoryTest, ClearHistoryEmptiesItAndClosesTheWindow) {
    const QString a = writeImage(QStringLiteral("a.png"), 30, 60, Qt::red);
    storeHistory({{a, 3}});
    textIndex.addTextsNow({{a, QStringLiteral("words")}});
    history.showHistory();
    QPointer<HistoryWindow> window = history.historyWindow();
    QTest::mouseClick(button(QStringLiteral("Clear History")), Qt::LeftButton);
    EXPECT_TRUE(storedHistory().empty());
    EXPECT_TRUE(history.historyPaths().isEmpty());
    EXPECT_FALSE(history.historyWindow());
    EXPECT_EQ(frame.flashes, QStringList{QStringLiteral("History cleared")});
    // Clearing forgets the records only: the image file and its indexed text both stay.
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(textIndex.texts().size(), 1);
    // Deferred deletions wait for an event loop, which this test does not run, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

} // namespace
