// The library's menu rows on the controller: each is enabled and reaches its command,
// the exports ask the platform's panels for a file or a new folder, and a history row
// opens its file in the capture preview.
#include "library/CaptureLibrary.h"
#include "core/CaptureRecords.h"
#include "library/SearchWindow.h"
#include "shell/ShellFixture.h"

#include <QImage>

namespace {

using CaptureLibraryRows = ShellFixture;

TEST_F(CaptureLibraryRows, EveryRowIsEnabledAndReachesItsCommand) {
    AppDelegate& app = start();
    struct Row {
        QString title;
        QString status; // the status line it leaves, empty when it opens a window
    };
    const QString noSource = QStringLiteral("Re-capture or import first — no raw source");
    const Row rows[] = {
        {"Export App Store Set…", noSource},
        {"Multi-Phone Stage…", noSource},
        {"Export Tilted Frame…", noSource},
        {"Export Session Story…", "No captures in history yet"},
        {"Rebuild Text Index…", "No captures in history to index"},
        {"Capture History…", ""},
        {"Search Captures by Text…", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        QAction* item = menuItem(row.title);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        if (!row.status.isEmpty()) {
            EXPECT_EQ(label(), row.status);
        }
    }
    EXPECT_TRUE(app.library().history().historyWindow());
    ASSERT_TRUE(app.library().search().ocrSearchWindow());
    EXPECT_TRUE(app.library().search().ocrSearchWindow()->isVisible());
    EXPECT_EQ(panels.panelsShown, 0);
}

TEST_F(CaptureLibraryRows, ExportsAskForAFileOrANewFolderAndRecordWhatTheyWrite) {
    AppDelegate& app = start();
    const QString source = dir.filePath(QStringLiteral("raw.png"));
    QImage raw(300, 650, QImage::Format_RGB32);
    raw.fill(qRgb(40, 120, 200));
    ASSERT_TRUE(raw.save(source));
    app.lastCapture().lastSourceURL = source;

    // Dismissed panels: nothing written, the style untouched.
    const StyleConfig before = app.frame().style();
    app.library().exports().exportTiltedFrame();
    EXPECT_EQ(label(), "Export cancelled");
    app.library().exports().exportAppStoreSet();
    EXPECT_EQ(label(), "Export cancelled");
    EXPECT_EQ(panels.panelTitles, QStringList({"Save Export", "Save App Store Set"}));
    EXPECT_TRUE(captureHistory(app.settings()).empty());

    const QString tilted = dir.filePath(QStringLiteral("chosen/tilted.png"));
    const QString set = dir.filePath(QStringLiteral("chosen/set"));
    panels.savedFiles.push_back(tilted);
    panels.newFolders.push_back(set);
    app.library().exports().exportTiltedFrame();
    app.library().exports().exportAppStoreSet();
    EXPECT_TRUE(QImage(tilted).width() > 0);
    EXPECT_EQ(QDir(set).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(app.lastCapture().lastOutputURL, tilted);
    const std::vector<CaptureRecord> history = captureHistory(app.settings());
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history.back().path, tilted);
    EXPECT_EQ(desktop.revealed, std::vector<QString>({tilted, set}));
    // Where the panel pointed becomes the last save folder.
    EXPECT_EQ(app.settings().text(QStringLiteral("lastSaveDirectory")),
              std::optional(dir.filePath(QStringLiteral("chosen"))));
    EXPECT_EQ(app.frame().style().canvas, before.canvas);
    EXPECT_EQ(app.frame().style().backdrop, before.backdrop);

    // A history row's Open shows its file in the capture preview; its thumbnail reveals it.
    app.library().history().showHistory();
    ASSERT_TRUE(app.library().history().historyWindow());
    const int tiltedRow = int(app.library().history().historyPaths().indexOf(tilted));
    ASSERT_GE(tiltedRow, 0);
    app.library().history().openHistoryItem(tiltedRow);
    EXPECT_TRUE(app.preview().previewWindow);
    app.library().history().revealHistoryItem(tiltedRow);
    EXPECT_EQ(desktop.revealed.back(), tilted);
}

} // namespace
