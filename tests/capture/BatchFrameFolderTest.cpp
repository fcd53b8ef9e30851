/*
 * Checks how a batch run picks its input files, names and creates its output folder, and words its
 * messages. File names and messages are tested on plain values, while listing and folder creation
 * work on real temporary directories. The folder tests pass in a fixed time, so the expected names
 * can be worked out.
 */
#include "capture/BatchFrameFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates an empty file. A failed ASSERT_TRUE returns from this helper only, so the calling test
// still runs on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(BatchInputNames, FiltersByExtensionAndSortsByCodePoint) {
    // Ten of the thirteen names stay, whatever the case of their extension. Capitals sort before
    // small letters, and IMG_10 before IMG_2 because '1' is below '2'.
    const QStringList names{"notes.txt", "IMG_2.png", "b.Jpeg",      "README", "IMG_10.png",
                            "a.PNG",     "x.heic",    ".hidden.jpg", "A.jpg",  "movie.mov",
                            "old.png",   "😀.png",     "\uFFFD.png"};
    // U+1F600 is above U+FFFD as a code point, though its UTF-16 surrogates sort below.
    EXPECT_EQ(batchInputNames(names), QStringList({".hidden.jpg", "A.jpg", "IMG_10.png", "IMG_2.png", "a.PNG",
                                                   "b.Jpeg", "old.png", "x.heic", "\uFFFD.png", "😀.png"}));
}

TEST(BatchInputNames, OneHundredTwentyFilesGiveTheFirstFifty) {
    QStringList names;
    // Counting down puts the highest number first, so the result is right only if the names are
    // sorted before the list is cut to fifty.
    for (int i = 120; i >= 1; --i)
        names.append(QStringLiteral("Screen Shot %1.png").arg(i));
    const QStringList inputs = batchInputNames(names);
    ASSERT_EQ(inputs.size(), 50);
    // Character order, not numeric order: '.' sorts below '0', so 1.png comes before 10.png, and
    // that before 100.png.
    EXPECT_EQ(inputs.first(), "Screen Shot 1.png");
    EXPECT_EQ(inputs.at(1), "Screen Shot 10.png");
    EXPECT_EQ(inputs.at(2), "Screen Shot 100.png");
    QStringList sorted = names;
    // QString compares UTF-16 units, which for these ASCII names gives the same order as code
    // points.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(inputs, sorted.mid(0, 50));
}

TEST(ListBatchInputs, TakesEveryEntryByNameAndFailsOnAFolderItCannotList) {
    QTemporaryDir dir;
    touch(dir.filePath("b.png"));
    touch(dir.filePath(".a.jpg"));
    touch(dir.filePath("notes.txt"));
    // A directory with an image's name: the listing goes by name alone, so it is expected among
    // the inputs.
    ASSERT_TRUE(QDir(dir.path()).mkdir("old.png"));
    EXPECT_EQ(listBatchInputs(dir.path()),
              QStringList({dir.filePath(".a.jpg"), dir.filePath("b.png"), dir.filePath("old.png")}));
    // A missing folder and a path that is a plain file both give nullopt, not an empty list.
    EXPECT_EQ(listBatchInputs(dir.filePath("missing")), std::nullopt);
    EXPECT_EQ(listBatchInputs(dir.filePath("b.png")), std::nullopt);
}

TEST(BatchOutputFolder, NamedAfterTheFolderAndMadeAnew) {
    QTemporaryDir root;
    const QString chosen = root.filePath("Shots");
    ASSERT_TRUE(QDir(root.path()).mkdir("Shots"));
    const QDateTime when(QDate(2025, 1, 31), QTime(16, 5, 9));
    // The trailing slash must not leave the name empty: it is still taken from "Shots".
    const QString name = batchFolderName(chosen + "/", when);
    // 16:05:09 appears as 4.05.09 on the twelve-hour clock; what follows the last blank is left
    // open.
    EXPECT_TRUE(name.startsWith("Shots-framed 2025-01-31 at 4.05.09 ")) << name.toStdString();

    const QString lastSave = root.filePath("Saved");
    const QString first = createBatchOutputFolder(chosen, lastSave, when);
    EXPECT_EQ(first, root.filePath(name));
    EXPECT_TRUE(QFileInfo(first).isDir());
    // The same second again: a folder of its own, never the earlier run's.
    const QString second = createBatchOutputFolder(chosen, lastSave, when);
    EXPECT_EQ(second, root.filePath(name + " 2"));
    EXPECT_TRUE(QFileInfo(second).isDir());
    // The fallback folder must not be created while the first choice works.
    EXPECT_FALSE(QFileInfo::exists(lastSave));
}

TEST(BatchOutputFolder, GoesIntoTheLastSaveFolderWhenItCannotBeMadeBesideTheChosenOne) {
    QTemporaryDir root;
    // Neither Saved nor Caselume exists yet, so the fallback has to create both levels.
    const QString lastSave = root.filePath("Saved/Caselume");
    const QDateTime when(QDate(2025, 1, 31), QTime(16, 5, 9));
    // Nothing can be made in /proc, whoever runs the test.
    const QString made = createBatchOutputFolder("/proc/sys", lastSave, when);
    EXPECT_EQ(made, QDir(lastSave).filePath(batchFolderName("/proc/sys", when)));
    EXPECT_TRUE(QFileInfo(made).isDir());

    // Neither place can be made: the intended path, into which every render fails.
    const QString none = createBatchOutputFolder("/proc/sys", "/proc/nowhere", when);
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST(BatchTexts, ProgressSuccessAndTitles) {
    // The plural stays even for a count of one.
    EXPECT_EQ(batchProgressMessage(1), QString::fromUtf8("Framing 1 screenshots\u2026"));
    EXPECT_EQ(batchProgressMessage(50), QString::fromUtf8("Framing 50 screenshots\u2026"));
    FramingTally tally;
    tally.failedCount = 2;
    EXPECT_EQ(batchAlertTitle(tally), "Batch framing finished with problems");
    // failedCount is still 2 from above, so the title below shows that a run with both imports and
    // failures counts as complete.
    tally.importedCount = 5;
    EXPECT_EQ(batchSuccessMessage(tally), QString::fromUtf8("Batch framed 5 ✓"));
    EXPECT_EQ(batchAlertTitle(tally), "Batch framing complete");
}

} // namespace
