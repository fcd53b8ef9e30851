/*
 * Runs the file handling around a capture against real files in a throwaway folder: sweeping stale
 * temporary files, keeping one copy of the raw source, choosing a free output name and saving a
 * pending mockup there. The fixture supplies a temporary folder and an output path, and the tests
 * compare directory listings and file contents before and after each call. Failure cases matter as
 * much as successes, since a failed call must leave existing files as they were and no partial
 * ones. The last test runs each way of writing an output under several umasks and compares the
 * resulting modes.
 */
#include "core/CaptureFiles.h"

#include "core/OutputNames.h"
#include "motion/GifExport.h"
#include "platform/ImageFile.h"
#include "platform/MovieWriter.h"
#include "style/MockupPipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

class CaptureFilesTest : public ::testing::Test {
  protected:
    // Declared first because the two paths below are built from it. Its destructor removes the
    // whole tree after each test.
    QTemporaryDir dir;
    QString temp = dir.filePath("tmp");
    QString output = dir.filePath("Pictures/Caselume");

    // Only the temporary folder is made here. The output folder stays missing, so a test can check
    // that saving creates it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(temp)); }

    // A failed ASSERT returns from this helper only, not from the calling test, though the test is
    // still marked as failed.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, so comparing it with expected text fails as it
    // should.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList entries(const QString& folder) const {
        // Hidden entries are listed so that a leftover dot file would show, and System so that a
        // dangling link would.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
};

TEST_F(CaptureFilesTest, SweepDeletesOnlyPendingFilesAndKeptRawSources) {
    // Near misses for the sweep: other prefixes, the same words in another order, and a swept
    // prefix that is not at the start of the name.
    const QStringList kept = {"mockup-capture-2.png", "mockup-final-3.png", "mockup-window-4.png",
                              "pending-mockup-5.png", "notes.txt",          "xmockup-pending-6.png",
                              "last-source-7.png"};
    for (const QString& name : kept)
        write(temp + "/" + name, "kept");
    write(temp + "/mockup-pending-A.png", "stale");
    write(temp + "/mockup-pending-B.png", "stale");
    write(temp + "/mockup-last-source-1.png", "stale");
    // An existence check follows the link and reports false, so the sweep has to find and remove
    // the link itself.
    ASSERT_TRUE(QFile::link(temp + "/gone.png", temp + "/mockup-pending-link.png")); // dangling

    sweepStalePendingTemps(temp);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(entries(temp), expected);

    sweepStalePendingTemps(dir.filePath("no such folder")); // nothing to list, no failure
}

TEST_F(CaptureFilesTest, KeepingARawSourceReplacesOnlyOurOwnCopy) {
    const QString grab = temp + "/mockup-capture-1.png";
    write(grab, "first grab");
    // The last argument is the copy kept before, which is removed once the new one is in place.
    // There is none yet, and the result is the path of the new copy.
    const auto first = keepRawSourceCopy(grab, temp + "/mockup-last-source-A.png", std::nullopt);
    ASSERT_EQ(first, temp + "/mockup-last-source-A.png");
    EXPECT_EQ(read(*first), "first grab");

    write(grab, "second grab");
    const auto second = keepRawSourceCopy(grab, temp + "/mockup-last-source-B.png", first);
    ASSERT_EQ(second, temp + "/mockup-last-source-B.png");
    EXPECT_EQ(read(*second), "second grab");
    EXPECT_FALSE(QFileInfo::exists(*first)) << "our previous copy is removed";

    // A user's file (set by import) stays, even one named like our copies elsewhere.
    const QString userFile = dir.filePath("mockup-last-source-mine.png");
    write(userFile, "user's screenshot");
    const auto third = keepRawSourceCopy(grab, temp + "/mockup-last-source-C.png", userFile);
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE(QFileInfo::exists(userFile));

    // A failed copy changes nothing.
    const auto failed = keepRawSourceCopy(temp + "/vanished.png", temp + "/mockup-last-source-D.png", third);
    // With no source to read, the result is empty, and the previous copy survives although it is
    // one of our own.
    EXPECT_FALSE(failed.has_value());
    EXPECT_TRUE(QFileInfo::exists(*third));
    EXPECT_FALSE(QFileInfo::exists(temp + "/mockup-last-source-D.png"));
}

TEST_F(CaptureFilesTest, OwnRawSourceCopiesLieDirectlyInTheTemporaryFolder) {
    struct Case {
        const char* name;
        QString path;
        bool expected;
    };
    // None of these files is created, so the answer must come from the path alone. The folder is
    // passed with a trailing slash, which must not affect the comparison.
    const std::vector<Case> cases = {
        {"own copy", temp + "/mockup-last-source-A.png", true},
        {"own copy, path not cleaned", temp + "/./mockup-last-source-A.png", true},
        {"other prefix", temp + "/mockup-pending-A.png", false},
        {"in a subfolder", temp + "/sub/mockup-last-source-A.png", false},
        {"user's folder", dir.filePath("mockup-last-source-A.png"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOwnRawSourceCopy(c.path, temp + "/"), c.expected) << c.name;
}

TEST_F(CaptureFilesTest, SavingNeverSilentlyReplacesAFile) {
    const QString pending = temp + "/mockup-pending-1.png";
    write(pending, "mockup one");
    const QString name = "iPhone Mockup 2026-12-17 at 4.05.01 AM.png";

    // The missing output folder is made; the file lands under its name.
    const QString first = uniqueOutputPath(output, name);
    ASSERT_TRUE(saveCopy(pending, first, false));
    EXPECT_EQ(first, output + "/" + name);
    EXPECT_EQ(read(first), "mockup one");
    EXPECT_TRUE(QFileInfo(first).permissions().testFlag(QFile::ReadOther));

    // Saved again under a taken name: " 2" before ".png", the first file intact.
    write(pending, "mockup two");
    const QString second = uniqueOutputPath(output, name);
    EXPECT_EQ(second, output + "/iPhone Mockup 2026-12-17 at 4.05.01 AM 2.png");
    ASSERT_TRUE(saveCopy(pending, second, false));
    EXPECT_EQ(read(first), "mockup one");
    EXPECT_EQ(read(second), "mockup two");

    // A file that appeared at the chosen name is not replaced without the panel's word.
    write(pending, "mockup three");
    // The last argument is the permission to replace. Without it an existing target makes the save
    // fail, even with a good pending file.
    EXPECT_FALSE(saveCopy(pending, second, false));
    EXPECT_EQ(read(second), "mockup two");
    // With it, the file is replaced whole.
    ASSERT_TRUE(saveCopy(pending, second, true));
    EXPECT_EQ(read(second), "mockup three");

    // The numbered name sorts first because a space comes before a dot: "AM 2.png", then "AM.png".
    EXPECT_EQ(entries(output), QStringList({"iPhone Mockup 2026-12-17 at 4.05.01 AM 2.png", name}))
        << "no partial copies are left beside the targets";
    EXPECT_TRUE(QFileInfo::exists(pending)) << "the pending file is the preview's to delete";
}

TEST_F(CaptureFilesTest, FailedSavesLeaveNothingBehind) {
    const QString pending = temp + "/mockup-pending-1.png";
    write(pending, "mockup");
    write(dir.filePath("a file"), "in the way");

    struct Case {
        const char* name;
        QString pending;
        QString target;
    };
    // Each target fails for its own reason: nothing to copy, a plain file where a parent folder is
    // needed, and a folder standing at the target path.
    const std::vector<Case> cases = {
        {"pending file gone", temp + "/mockup-pending-gone.png", output + "/a.png"},
        {"folder cannot be made", pending, dir.filePath("a file/sub/a.png")},
        {"target is a folder", pending, output},
    };
    // Made beforehand so that the last case really meets a folder and the listing below reads an
    // existing one.
    ASSERT_TRUE(QDir().mkpath(output));
    for (const Case& c : cases) {
        EXPECT_FALSE(saveCopy(c.pending, c.target, false)) << c.name;
        EXPECT_FALSE(saveCopy(c.pending, c.target, true)) << c.name << " (replacing)";
    }
    EXPECT_TRUE(entries(output).isEmpty());
    EXPECT_TRUE(QFileInfo(output).isDir());
}

// Every kind of output the user gets, made under two umasks: each has the mode a new
// file of the user's has, however it was written (a private temporary file renamed into
// place, a copy, a file of its own mode).
TEST_F(CaptureFilesTest, OutputsTakeTheModeTheUmaskGivesANewFile) {
    ASSERT_TRUE(QDir().mkpath(output));
    const QString pending = temp + "/mockup-pending-1.png";
    QImage picture(60, 120, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    // The source files are made once, before the umask changes. A save that carried over their
    // mode could match at most one of the three expected modes.
    ASSERT_EQ(writePngFile(picture, pending), PngWriteResult::written);
    const QString movie = temp + "/movie.mp4";
    {
        auto writer = createMovieWriter(movie, QSize(64, 48));
        ASSERT_TRUE(writer);
        QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::red);
        // Three frames a thirtieth of a second apart: 0, 1/30 and 2/30 s in the writer's ticks.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer->append(frame, qint64(i) * MovieWriter::TICKS_PER_SECOND / 30));
        ASSERT_TRUE(writer->finish());
    }

    struct Row {
        const char* name;
        std::function<bool(const QString& target)> write;
    };
    const std::vector<Row> rows = {
        {"preview save", [&](const QString& target) { return saveCopy(pending, target, false); }},
        {"preview save over a file",
         [&](const QString& target) {
             // Puts a file in the way first, so that the save takes the replacing path.
             write(target, "old");
             return saveCopy(pending, target, true);
         }},
        {"framed mockup",
         [&](const QString& target) { return !createPhoneMockup(pending, target, StyleConfig()).isNull(); }},
        {"picture",
         [&](const QString& target) { return writePngFile(picture, target) == PngWriteResult::written; }},
        {"movie",
         [&](const QString& target) {
             auto writer = createMovieWriter(target, QSize(64, 48));
             QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
             frame.fill(Qt::blue);
             return writer && writer->append(frame, 0) && writer->finish();
         }},
        {"GIF export",
         [&](const QString& target) {
             // The export reports through a callback, so the event loop runs until it has fired.
             // No answer within 20 s counts as a failed write.
             std::optional<bool> written;
             exportGIF(movie, target, 10, 60, [&](bool ok) { written = ok; });
             return QTest::qWaitFor([&] { return written.has_value(); }, 20000) && *written;
         }},
    };
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(002)}) {
        // The umask belongs to the whole process, so the old one is kept and put back after the
        // rows.
        const mode_t previous = ::umask(mask);
        for (const Row& row : rows) {
            // The mask goes into the name as three octal digits, as in "movie 022", so no two runs
            // share a target.
            const QString target =
                QStringLiteral("%1/%2 %3").arg(output, row.name).arg(mask, 3, 8, QLatin1Char('0'));
            const bool written = row.write(target);
            struct stat info {};
            const bool found = ::stat(QFile::encodeName(target).constData(), &info) == 0;
            ::umask(previous);
            // The old umask is already back at this point, because a failing ASSERT leaves the
            // test at once and would otherwise pass the changed mask on to later tests.
            ASSERT_TRUE(written && found) << row.name;
            // A new file asks for 0666 and the umask takes bits away: 077 leaves 0600, 022 leaves
            // 0644 and 002 leaves 0664.
            EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask)
                << row.name << " under umask " << std::oct << mask << ": " << (info.st_mode & 07777);
            ::umask(mask);
        }
        ::umask(previous);
    }
}

} // namespace
