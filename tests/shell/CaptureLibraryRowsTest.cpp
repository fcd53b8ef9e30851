// The library on the controller: each menu row is enabled and reaches its command, and a
// history row opens its file in the capture preview.
#include "capture/PreviewSession.h"
#include "core/CaptureRecords.h"
#include "library/CaptureHistory.h"
#include "library/CaptureLibrary.h"
#include "library/SearchWindow.h"
#include "shell/ShellFixture.h"

#include <QImage>

namespace {

using CaptureLibraryRows = ShellFixture;

// Each row is triggered straight after start, before the test has captured or recorded anything,
// so the rows that need material answer with a refusal in the status line.
TEST_F(CaptureLibraryRows, EveryRowIsEnabledAndReachesItsCommand) {
    AppDelegate& app = start();
    struct Row {
        QString title;
        QString status; // the status line it leaves, empty when it opens a window
    };
    const QString noSource = QStringLiteral("Re-capture or import first — no raw source");
    // An empty status skips the label check in the loop. The two rows that have one are judged
    // after the loop by the windows they leave open.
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
        // A title missing from the menu ends the whole test here, because the item is dereferenced
        // on the next lines.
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
    // None of the seven triggers may put up a panel, the refused exports included.
    EXPECT_EQ(panels.panelsShown, 0);
}

TEST_F(CaptureLibraryRows, AHistoryRowOpensItsFileInThePreview) {
    AppDelegate& app = start();
    const QString saved = dir.filePath(QStringLiteral("saved.png"));
    QImage image(60, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(saved));
    app.captureRecords().recordHistory(saved);
    app.library().history().showHistory();
    // indexOf gives -1 for a path the history does not list, so the check below ends the test
    // before a row that does not exist can be opened.
    const int row = int(app.library().history().historyPaths().indexOf(saved));
    ASSERT_GE(row, 0);
    app.library().history().openHistoryItem(row);
    ASSERT_TRUE(app.preview().previewWindow());
    EXPECT_TRUE(app.preview().previewWindow()->isVisible());
    app.preview().discardPreview();
}

} // namespace
