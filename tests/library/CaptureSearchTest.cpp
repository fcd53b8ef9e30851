#include "library/CaptureSearch.h"

#include "TestSupport.h"
#include "library/LibraryFixture.h"
#include "library/SearchResultsModel.h"
#include "library/SearchWindow.h"
#include "platform/TextRecognitionPool.h"

#include "library/TextSearch.h"
#include "platform/SqliteTextIndex.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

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
    // Shows the window with its first results listed, as the active window.
    SearchWindow* activeWindow() {
        search.searchOCRLibrary();
        SearchWindow* window = search.ocrSearchWindow();
        waitForResults();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
    // Chooses `title` in the pop-up menu that is open, with the keys, and waits for the
    // menu to close.
    static void chooseFromMenu(const QString& title) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu open to choose " << title.toStdString();
        for (QAction* item : menu->actions())
            if (item->text() == title) menu->setActiveAction(item);
        ASSERT_TRUE(menu->activeAction()) << title.toStdString();
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 10000));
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

    // Return, or Enter on the keypad, on the focused "Search" searches.
    window->queryField()->setText(QStringLiteral("welcome"));
    QTest::keyClick(button(QStringLiteral("Search")), Qt::Key_Return);
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(), QStringList{a});
    window->queryField()->setText(QStringLiteral("invoice"));
    QTest::keyClick(button(QStringLiteral("Search")), Qt::Key_Enter, Qt::KeypadModifier);
    waitForResults();
    EXPECT_EQ(search.ocrSearchPaths(), QStringList{b});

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
        // The keys go on from the row clicked.
        EXPECT_EQ(window->resultList()->currentIndex().row(), row.row);
    }
}

// Without a mouse: Tab goes from the field to "Search", "Rebuild Index", the list and
// round again; in the list the arrows move the current result, Return or Enter opens it
// and Ctrl with either reveals it.
TEST_F(CaptureSearchTest, TheKeysOpenAndRevealTheCurrentResult) {
    storeHistory({{a, 200}, {b, 100}});
    SearchWindow* window = activeWindow();
    QListView* list = window->resultList();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window->queryField(); }, 10000));
    for (QWidget* next : {static_cast<QWidget*>(button(QStringLiteral("Search"))),
                          static_cast<QWidget*>(button(QStringLiteral("Rebuild Index"))),
                          static_cast<QWidget*>(list), static_cast<QWidget*>(window->queryField())}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // Each row's tool tip tells the keys.
    const QPoint overRow = list->visualRect(list->model()->index(1, 0)).center();
    QHelpEvent hover(QEvent::ToolTip, overRow, list->viewport()->mapToGlobal(overRow));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral("Return opens the capture; Ctrl+Return reveals it in the file manager."));
    QToolTip::hideText();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Tabbed into, the list makes its first result the current one.
    EXPECT_EQ(list->currentIndex().row(), 0);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
        QStringList opened, revealed;
    } keys[] = {
        {Qt::Key_Down, Qt::NoModifier, 1, {}, {}},
        {Qt::Key_Return, Qt::NoModifier, 1, {b}, {}},
        {Qt::Key_Up, Qt::NoModifier, 0, {b}, {}},
        {Qt::Key_Return, Qt::ControlModifier, 0, {b}, {a}},
        {Qt::Key_Enter, Qt::KeypadModifier, 0, {b, a}, {a}},
        {Qt::Key_End, Qt::NoModifier, 1, {b, a}, {a}},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier, 1, {b, a}, {a, b}},
    };
    for (const auto& step : keys) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        QTest::keyClick(list, step.key, step.modifiers);
        EXPECT_EQ(list->currentIndex().row(), step.current);
        EXPECT_EQ(preview.opened, step.opened);
        EXPECT_EQ(revealed(), step.revealed);
    }
    // The list's keys run no search.
    EXPECT_FALSE(search.isSearching());
}

// The context menu of a result, by Shift+F10, the Menu key or the right button, offers
// "Open" and "Reveal" with their keys beside them.
TEST_F(CaptureSearchTest, TheContextMenuOpensAndRevealsTheResult) {
    storeHistory({{a, 200}, {b, 100}});
    SearchWindow* window = activeWindow();
    QListView* list = window->resultList();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));

    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* item : menu->actions())
        items << item->text() + QLatin1Char('|') + item->shortcut().toString();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Open|Return"), QStringLiteral("Reveal|Ctrl+Return")}));
    chooseFromMenu(QStringLiteral("Reveal"));
    EXPECT_EQ(revealed(), QStringList{b});

    // The Menu key comes to the focused list as a context menu event without a place.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(list, &menuKey);
    chooseFromMenu(QStringLiteral("Open"));
    EXPECT_EQ(preview.opened, QStringList{b});

    // The right button over a result: its menu, and it becomes the current one.
    const auto rightClick = [&](const QPoint& at) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &click);
    };
    rightClick(list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(list->currentIndex().row(), 0);
    chooseFromMenu(QStringLiteral("Reveal"));
    EXPECT_EQ(revealed(), (QStringList{b, a}));
    // Below the last result there is nothing to act on.
    rightClick(QPoint(20, list->viewport()->height() - 5));
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(preview.opened, QStringList{b});
}

// A screen reader sees each result as a list item named by its text, tells its keys,
// and can open or reveal it; the items stand for the results of the search listed.
TEST_F(CaptureSearchTest, EachResultIsAnAccessibleItemThatOpensAndReveals) {
    storeHistory({{a, 200}, {b, 100}});
    textIndex.addTextsNow({{a, QStringLiteral("Welcome to the CAFE")}, {b, QStringLiteral("Invoice")}});
    SearchWindow* window = activeWindow();
    QListView* view = window->resultList();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 2);

    const auto dated = [](const QString& name, double date) {
        return name + QStringLiteral(" — ") +
               QLocale::system().toString(QDateTime::fromSecsSinceEpoch(qint64(date)), QLocale::ShortFormat);
    };
    QAccessibleInterface* row = list->child(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->parent(), list);
    EXPECT_EQ(list->indexOfChild(row), 1);
    EXPECT_EQ(list->child(1), row);
    // The snippet is made once asked for, and then read with the row.
    const QString name = dated(QStringLiteral("b.png"), 100) + QStringLiteral(", Invoice");
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->text(QAccessible::Name) == name; }, 10000))
        << row->text(QAccessible::Name).toStdString();
    EXPECT_EQ(row->text(QAccessible::Description),
              QStringLiteral("Return opens the capture; Ctrl+Return reveals it in the file manager."));

    QAccessibleActionInterface* actions = row->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{QStringLiteral("Open"), QStringLiteral("Reveal")}));
    EXPECT_EQ(actions->keyBindingsForAction(QStringLiteral("Open")), QStringList{QStringLiteral("Return")});
    EXPECT_EQ(actions->keyBindingsForAction(QStringLiteral("Reveal")),
              QStringList{QStringLiteral("Ctrl+Return")});
    actions->doAction(QStringLiteral("Open"));
    actions->doAction(QStringLiteral("Reveal"));
    EXPECT_EQ(preview.opened, QStringList{b});
    EXPECT_EQ(revealed(), QStringList{b});

    // The current result is the focused and selected item.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 0));
    EXPECT_EQ(list->focusChild(), row);
    EXPECT_TRUE(row->state().focused);
    EXPECT_TRUE(row->state().selected);
    EXPECT_FALSE(list->child(0)->state().focused);
    const QRect first = list->child(0)->rect();
    EXPECT_EQ(list->childAt(first.center().x(), first.center().y()), list->child(0));

    // A newer search: the item made for an earlier result no longer acts.
    window->queryField()->setText(QStringLiteral("welcome"));
    search.refreshOCRResults();
    waitForResults();
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_FALSE(row->isValid());
    actions->doAction(QStringLiteral("Open"));
    EXPECT_EQ(preview.opened, QStringList{b});
    QAccessibleInterface* welcome = list->child(0);
    EXPECT_TRUE(welcome->text(QAccessible::Name).startsWith(dated(QStringLiteral("a.png"), 200)));
    welcome->actionInterface()->doAction(QStringLiteral("Open"));
    EXPECT_EQ(preview.opened, (QStringList{b, a}));
}

// A result whose file is on disk but not in the history has no date: its row shows the
// name and the dash, and a screen reader reads the name and the snippet alone.
TEST_F(CaptureSearchTest, AnUndatedResultIsReadWithoutADanglingDash) {
    storeHistory({{a, 200}});
    textIndex.addTextsNow({{a, QStringLiteral("Invoice one")}, {b, QStringLiteral("Invoice two")}});
    SearchWindow* window = activeWindow();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->resultList());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 2);
    const QString dated =
        QStringLiteral("a.png — ") +
        QLocale::system().toString(QDateTime::fromSecsSinceEpoch(200), QLocale::ShortFormat);
    const struct {
        int row;
        QString name;
    } rows[] = {
        {0, dated + QStringLiteral(", Invoice one")},
        {1, QStringLiteral("b.png, Invoice two")},
    };
    for (const auto& row : rows) {
        QAccessibleInterface* item = list->child(row.row);
        ASSERT_TRUE(item);
        EXPECT_TRUE(QTest::qWaitFor([&] { return item->text(QAccessible::Name) == row.name; }, 10000))
            << item->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(window->resultList()->model()->index(1, 0).data().toString(), QStringLiteral("b.png — "))
        << "the row itself still shows the dash";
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

// Quitting while a search waits for the index to be opened and checked (seconds on a large
// index): the check is cut short, and neither the search nor the index keeps Quit waiting.
TEST_F(CaptureSearchTest, QuitDoesNotWaitForTheCheckOfTheIndex) {
    const QString file = path(QStringLiteral("large/TextIndex.sqlite"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        SqliteTextIndex filling(file, foldedForSearch);
        QMap<QString, QString> texts;
        for (int n = 0; n < 2000; ++n)
            texts.insert(path(QStringLiteral("shot%1.png").arg(n)),
                         QString(QStringLiteral("Receipt %1 ")).repeated(50).arg(n));
        ASSERT_TRUE(filling.addTextsNow(texts));
    }
    // Every step of the check made slow: it would take minutes.
    struct Slowing {
        std::atomic<bool> checking = false;
        std::atomic<bool> slow = true;
    } slowing;
    auto large = std::make_unique<SqliteTextIndex>(file, foldedForSearch, [&](sqlite3* db) {
        sqlite3_progress_handler(
            db, 1,
            [](void* context) {
                auto* slowing = static_cast<Slowing*>(context);
                slowing->checking = true;
                if (slowing->slow) QThread::usleep(2000);
                return 0;
            },
            &slowing);
    });
    {
        CaptureRecords largeRecords(settings, *large, recognitionPool, nullptr);
        const FeatureContext& shared = context();
        FeatureContext withLarge{shared.platform,    shared.settings,    shared.style,   shared.styleControl,
                                 shared.menuKeys,    shared.lastCapture, largeRecords,   shared.pools,
                                 shared.frameWindow, shared.activity,    shared.keyLatch};
        auto quitting = std::make_unique<CaptureSearch>(withLarge, preview);
        quitting->searchOCRLibrary();
        ASSERT_TRUE(QTest::qWaitFor([&] { return slowing.checking.load(); }, 10000));
        QThread::msleep(50);
        ASSERT_TRUE(quitting->isSearching());
        QElapsedTimer timer;
        timer.start();
        quitting.reset();
        EXPECT_LT(timer.elapsed(), 5000) << "Quit waited for the check";
        slowing.slow = false;
    }
    QElapsedTimer timer;
    timer.start();
    large.reset();
    EXPECT_LT(timer.elapsed(), 5000);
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
