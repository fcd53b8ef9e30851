#include "library/ExportDestination.h"

#include "library/LibraryFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

DestinationServices destinationOf(FakeLibrary& fake) {
    const LibraryServices s = fake.services();
    return {fake.lastSaveDirectory, fake.askWhereToSave, s.savePanel, s.frameToFront, s.setLastSaveDirectory};
}

TEST(ExportDestination, WithoutThePanelCreatesTheMissingFolderAndNeverReplaces) {
    FakeLibrary fake;
    fake.lastSaveDirectory = fake.path(QStringLiteral("gone/deeper"));
    const ExportTarget first =
        exportDestination(QStringLiteral("Tilted Frame s.png"), false, destinationOf(fake));
    EXPECT_EQ(first.path, fake.path(QStringLiteral("gone/deeper/Tilted Frame s.png")));
    EXPECT_TRUE(QFileInfo(fake.path(QStringLiteral("gone/deeper"))).isDir());
    EXPECT_TRUE(fake.lastSaveDirectoryStored);
    EXPECT_EQ(fake.lastSaveDirectory, fake.path(QStringLiteral("gone/deeper")));
    EXPECT_TRUE(fake.panelRequests.empty());

    fake.writeBytes(QStringLiteral("gone/deeper/Tilted Frame s.png"), "first");
    const ExportTarget second =
        exportDestination(QStringLiteral("Tilted Frame s.png"), false, destinationOf(fake));
    EXPECT_EQ(second.path, fake.path(QStringLiteral("gone/deeper/Tilted Frame s 2.png")));

    const ExportTarget folder =
        exportDestination(QStringLiteral("App Store Set s"), true, destinationOf(fake));
    EXPECT_TRUE(folder.createdFolder);
    EXPECT_TRUE(QFileInfo(folder.path).isDir());
}

TEST(ExportDestination, ThePanelsChoiceBecomesTheLastSaveFolder) {
    FakeLibrary fake;
    fake.askWhereToSave = true;
    fake.panelAnswer = fake.path(QStringLiteral("chosen/Multi-Phone Stage s.png"));
    const ExportTarget target =
        exportDestination(QStringLiteral("Multi-Phone Stage s.png"), false, destinationOf(fake));
    EXPECT_EQ(target.path, *fake.panelAnswer);
    ASSERT_EQ(fake.panelRequests.size(), 1u);
    EXPECT_EQ(fake.panelRequests[0].title, QStringLiteral("Save Export"));
    EXPECT_EQ(fake.panelRequests[0].name, QStringLiteral("Multi-Phone Stage s.png"));
    EXPECT_EQ(fake.panelRequests[0].startFolder, fake.path(QStringLiteral("out")));
    EXPECT_EQ(fake.lastSaveDirectory, fake.path(QStringLiteral("chosen")));
    EXPECT_EQ(fake.events, QStringList{QStringLiteral("front")});

    // A folder the user picked that exists already is reused and not marked as made.
    fake.panelAnswer = fake.path(QStringLiteral("chosen"));
    const ExportTarget folder =
        exportDestination(QStringLiteral("App Store Set s"), true, destinationOf(fake));
    EXPECT_EQ(fake.panelRequests.back().title, QStringLiteral("Save App Store Set"));
    EXPECT_FALSE(folder.createdFolder);
}

TEST(ExportDestination, ANameTypedWithAnotherExtensionGetsPngAppended) {
    FakeLibrary fake;
    fake.askWhereToSave = true;
    fake.panelAnswer = fake.path(QStringLiteral("chosen/Stage.jpg"));
    EXPECT_EQ(exportDestination(QStringLiteral("Stage.png"), false, destinationOf(fake)).path,
              fake.path(QStringLiteral("chosen/Stage.jpg.png")));
    // The panel never asked about the appended name: a file there is not replaced.
    QFile taken(fake.path(QStringLiteral("chosen/Stage.jpg.png")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(exportDestination(QStringLiteral("Stage.png"), false, destinationOf(fake)).path,
              fake.path(QStringLiteral("chosen/Stage.jpg 2.png")));
    fake.panelAnswer = fake.path(QStringLiteral("chosen/Kept.PNG"));
    EXPECT_EQ(exportDestination(QStringLiteral("Stage.png"), false, destinationOf(fake)).path,
              fake.path(QStringLiteral("chosen/Kept.PNG")));
}

TEST(ExportDestination, CancelAndFolderFailuresLeaveTheLastSaveFolder) {
    FakeLibrary fake;
    const QString before = fake.lastSaveDirectory;
    fake.askWhereToSave = true;
    EXPECT_THROW(exportDestination(QStringLiteral("x.png"), false, destinationOf(fake)), ExportCancelled);
    EXPECT_EQ(fake.events, QStringList{QStringLiteral("front")});
    EXPECT_FALSE(QFileInfo::exists(before));

    fake.writeBytes(QStringLiteral("a file"), "x");
    fake.panelAnswer = fake.path(QStringLiteral("a file"));
    EXPECT_THROW(exportDestination(QStringLiteral("App Store Set s"), true, destinationOf(fake)),
                 ExportFolderError);
    fake.panelAnswer = fake.path(QStringLiteral("a file/inside/x.png"));
    EXPECT_THROW(exportDestination(QStringLiteral("x.png"), false, destinationOf(fake)), ExportFolderError);
    EXPECT_FALSE(fake.lastSaveDirectoryStored);
    EXPECT_EQ(fake.lastSaveDirectory, before);
}

} // namespace
