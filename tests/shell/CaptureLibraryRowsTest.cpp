// The library's menu rows on the controller: each is enabled and reaches its command.
#include "shell/ShellFixture.h"
#include "library/CaptureLibrary.h"
#include "library/SearchWindow.h"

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

} // namespace
