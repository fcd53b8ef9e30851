/*
 * Checks how exportDestination turns a suggested name into a place to write, with and without a
 * save panel. Answers for the panel are queued before a call and used up in order; a call that
 * finds none is a cancel. Successful calls store the containing folder as the last save folder, so
 * later calls in a test depend on the earlier ones.
 */
#include "library/ExportDestination.h"

#include "library/LibraryFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using ExportDestination = LibraryFixture;

TEST_F(ExportDestination, WithoutThePanelCreatesTheMissingFolderAndNeverReplaces) {
    // Neither "gone" nor "deeper" exists yet, so both levels have to be made.
    setLastSaveDirectory(settings, path(QStringLiteral("gone/deeper")));
    const ExportTarget first = exportDestination(QStringLiteral("Tilted Frame s.png"), false, context());
    EXPECT_EQ(first.path, path(QStringLiteral("gone/deeper/Tilted Frame s.png")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("gone/deeper"))).isDir());
    EXPECT_EQ(storedSaveFolder(), path(QStringLiteral("gone/deeper")));
    EXPECT_TRUE(panelRequests.empty());

    // The first call only chose a path and made its folder. The file must be written here, or the
    // second call would find the name free and return it again.
    writeBytes(QStringLiteral("gone/deeper/Tilted Frame s.png"), "first");
    const ExportTarget second = exportDestination(QStringLiteral("Tilted Frame s.png"), false, context());
    EXPECT_EQ(second.path, path(QStringLiteral("gone/deeper/Tilted Frame s 2.png")));

    const ExportTarget folder = exportDestination(QStringLiteral("App Store Set s"), true, context());
    // The flag is set because the call made this folder itself; a folder that was already there
    // leaves it false, as the next test shows.
    EXPECT_TRUE(folder.createdFolder);
    EXPECT_TRUE(QFileInfo(folder.path).isDir());
}

TEST_F(ExportDestination, ThePanelsChoiceBecomesTheLastSaveFolder) {
    setAskWhereToSave(true);
    // Read before the call, which replaces the stored folder.
    const QString startFolder = defaultFolder();
    const QString chosen = path(QStringLiteral("chosen/Multi-Phone Stage s.png"));
    panels.savedFiles.push_back(chosen);
    const ExportTarget target =
        exportDestination(QStringLiteral("Multi-Phone Stage s.png"), false, context());
    EXPECT_EQ(target.path, chosen);
    ASSERT_EQ(panelRequests.size(), 1u);
    EXPECT_EQ(panelRequests[0].title, QStringLiteral("Save Export"));
    EXPECT_EQ(panelRequests[0].name, QStringLiteral("Multi-Phone Stage s.png"));
    EXPECT_EQ(panelRequests[0].startFolder, startFolder);
    // The parent of the chosen file is remembered, not the file. This call also makes "chosen",
    // which the folder case below relies on.
    EXPECT_EQ(storedSaveFolder(), path(QStringLiteral("chosen")));
    EXPECT_EQ(frame.events, QStringList{QStringLiteral("front")});

    // A folder the user picked that exists already is reused and not marked as made.
    panels.newFolders.push_back(path(QStringLiteral("chosen")));
    const ExportTarget folder = exportDestination(QStringLiteral("App Store Set s"), true, context());
    EXPECT_EQ(panelRequests.back().title, QStringLiteral("Save App Store Set"));
    EXPECT_FALSE(folder.createdFolder);
}

TEST_F(ExportDestination, ANameTypedWithAnotherExtensionGetsPngAppended) {
    setAskWhereToSave(true);
    // One answer for each of the three calls below.
    panels.savedFiles = {path(QStringLiteral("chosen/Stage.jpg")), path(QStringLiteral("chosen/Stage.jpg")),
                         path(QStringLiteral("chosen/Kept.PNG"))};
    EXPECT_EQ(exportDestination(QStringLiteral("Stage.png"), false, context()).path,
              path(QStringLiteral("chosen/Stage.jpg.png")));
    // The panel never asked about the appended name: a file there is not replaced.
    QFile taken(path(QStringLiteral("chosen/Stage.jpg.png")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // The number goes before the last extension only, so "Stage.jpg.png" becomes "Stage.jpg
    // 2.png".
    EXPECT_EQ(exportDestination(QStringLiteral("Stage.png"), false, context()).path,
              path(QStringLiteral("chosen/Stage.jpg 2.png")));
    // The extension is compared without regard to case, so ".PNG" is kept as typed.
    EXPECT_EQ(exportDestination(QStringLiteral("Stage.png"), false, context()).path,
              path(QStringLiteral("chosen/Kept.PNG")));
}

TEST_F(ExportDestination, CancelAndFolderFailuresLeaveTheLastSaveFolder) {
    const QString before = defaultFolder();
    setAskWhereToSave(true);
    // Nothing is queued for the panel, so it is cancelled, and that is reported by its own
    // exception type, apart from a folder that cannot be made.
    EXPECT_THROW(exportDestination(QStringLiteral("x.png"), false, context()), ExportCancelled);
    EXPECT_EQ(frame.events, QStringList{QStringLiteral("front")});
    EXPECT_FALSE(QFileInfo::exists(before));

    writeBytes(QStringLiteral("a file"), "x");
    // The chosen folder's path is already taken by a plain file.
    panels.newFolders.push_back(path(QStringLiteral("a file")));
    EXPECT_THROW(exportDestination(QStringLiteral("App Store Set s"), true, context()), ExportFolderError);
    // Here the obstacle is higher up: "inside" cannot be made beneath a file.
    panels.savedFiles.push_back(path(QStringLiteral("a file/inside/x.png")));
    EXPECT_THROW(exportDestination(QStringLiteral("x.png"), false, context()), ExportFolderError);
    // The last save folder is stored only after the folder is known to be usable, so none of the
    // three failures may leave one.
    EXPECT_FALSE(storedSaveFolder());
    EXPECT_EQ(defaultFolder(), before);
}

} // namespace
