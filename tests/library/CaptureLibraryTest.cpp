// The library as the controller holds it: the exports ask the platform's panels for a
// file or a new folder and record what they write, and a history row opens its file in
// the capture preview.
#include "library/CaptureLibrary.h"

#include "library/LibraryFixture.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

class CaptureLibraryTest : public LibraryFixture {
  protected:
    CaptureLibrary library{context(), preview};
};

TEST_F(CaptureLibraryTest, ExportsAskForAFileOrANewFolderAndRecordWhatTheyWrite) {
    setAskWhereToSave(true);
    const QString source = dir.filePath(QStringLiteral("raw.png"));
    QImage raw(300, 650, QImage::Format_RGB32);
    raw.fill(qRgb(40, 120, 200));
    ASSERT_TRUE(raw.save(source));
    lastCapture.lastSourceURL = source;

    // Dismissed panels: nothing written, the style untouched.
    const StyleConfig before = style;
    library.exports().exportTiltedFrame();
    EXPECT_EQ(label(), "Export cancelled");
    library.exports().exportAppStoreSet();
    EXPECT_EQ(label(), "Export cancelled");
    EXPECT_EQ(panels.panelTitles, QStringList({"Save Export", "Save App Store Set"}));
    EXPECT_TRUE(captureHistory(settings).empty());

    const QString tilted = dir.filePath(QStringLiteral("chosen/tilted.png"));
    const QString set = dir.filePath(QStringLiteral("chosen/set"));
    panels.savedFiles.push_back(tilted);
    panels.newFolders.push_back(set);
    library.exports().exportTiltedFrame();
    library.exports().exportAppStoreSet();
    EXPECT_TRUE(QImage(tilted).width() > 0);
    EXPECT_EQ(QDir(set).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(lastCapture.lastOutputURL, tilted);
    const std::vector<CaptureRecord> history = captureHistory(settings);
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history.back().path, tilted);
    EXPECT_EQ(desktop.revealed, std::vector<QString>({tilted, set}));
    // Where the panel pointed becomes the last save folder.
    EXPECT_EQ(settings.text(QStringLiteral("lastSaveDirectory")),
              std::optional(dir.filePath(QStringLiteral("chosen"))));
    EXPECT_EQ(style.canvas, before.canvas);
    EXPECT_EQ(style.backdrop, before.backdrop);

    // A history row's Open shows its file in the capture preview; its thumbnail reveals it.
    library.history().showHistory();
    ASSERT_TRUE(library.history().historyWindow());
    const int tiltedRow = int(library.history().historyPaths().indexOf(tilted));
    ASSERT_GE(tiltedRow, 0);
    library.history().openHistoryItem(tiltedRow);
    EXPECT_EQ(preview.opened, QStringList{tilted});
    library.history().revealHistoryItem(tiltedRow);
    EXPECT_EQ(desktop.revealed.back(), tilted);
}

} // namespace
