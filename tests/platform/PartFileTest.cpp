// The file maker both the app and the capture helper write through, tested on its own:
// the helper's roads through it otherwise run only on an X server.
#include "platform/PartFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Each test gets a fixture, and so a folder, of its own: whatever entries() lists was made by that
// test.
class PartFileTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return QFile::encodeName(dir.filePath(name)).toStdString(); }
    // Part files begin with a dot, so without QDir::Hidden one left behind would go unseen.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A file that cannot be opened reads as "(none)", which keeps a missing file apart from an
    // empty one.
    static QByteArray read(const std::string& path) {
        QFile file(QFile::decodeName(path.c_str()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
};

TEST_F(PartFileTest, TheWholeFileArrivesWithTheUmasksModeOrNotAtAll) {
    const std::string target = path("out.png");
    // The mask belongs to the whole process, so it stays in force through both create and move and
    // is put back afterwards.
    const mode_t previous = ::umask(027);
    {
        PartFile file(target);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.write("first half ", 11));
        // Until it is moved, the target does not exist and the part hides beside it.
        EXPECT_EQ(entries().size(), 1);
        EXPECT_TRUE(entries().front().startsWith(QStringLiteral(".out.png-")));
        EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
        ASSERT_TRUE(file.write("second half", 11));
        ASSERT_TRUE(file.moveIntoPlace());
    }
    ::umask(previous);
    EXPECT_EQ(read(target), QByteArray("first half second half"));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // An ordinary new file asks for 0666; clearing the bits of 027 leaves 6, 4 and 0, thus 0640.
    // The 07777 drops the file type from st_mode.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(entries(), QStringList{"out.png"});

    // Dropped before it is moved: nothing is left, and the earlier file stays.
    {
        // Here the caller gives the part's name pattern, with a dot where the default name has a
        // hyphen.
        PartFile file(target, path(".out.png.XXXXXX"));
        ASSERT_TRUE(file.create());
        EXPECT_TRUE(QFile::exists(QFile::decodeName(file.partPath().c_str())));
        ASSERT_TRUE(file.write("lost", 4));
        // Set as the last statement of the block, so that only the destructor runs between it and
        // the check.
        errno = EIO;
    }
    EXPECT_EQ(errno, EIO) << "the caller's reason survives the clean-up";
    EXPECT_EQ(read(target), QByteArray("first half second half"));
    EXPECT_EQ(entries(), QStringList{"out.png"});
}

TEST_F(PartFileTest, AnExistingFileIsReplacedOnlyWhenAsked) {
    // In each row, replace is what is asked of moveIntoPlace, moved the answer expected, and after
    // what the target must then hold.
    const struct {
        const char* name;
        bool existing;
        bool replace;
        bool moved;
        QByteArray after;
    } rows[] = {
        {"new file", false, false, true, "new"},
        {"over a file, asked", true, true, true, "new"},
        {"over a file, not asked", true, false, false, "earlier"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = path("out.png");
        // The rows share one target name, so the file left by the row before must go first.
        QFile::remove(dir.filePath("out.png"));
        if (row.existing) {
            QFile earlier(dir.filePath("out.png"));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        {
            // The inner block ends the PartFile before the folder is listed: after a refused move
            // its part is still there until the destructor runs.
            PartFile file(target);
            ASSERT_TRUE(file.create());
            ASSERT_TRUE(file.write("new", 3));
            EXPECT_EQ(file.moveIntoPlace(row.replace), row.moved);
            if (!row.moved) {
                EXPECT_EQ(errno, EEXIST);
            }
        }
        EXPECT_EQ(read(target), row.after);
        EXPECT_EQ(entries(), QStringList{"out.png"});
    }
}

TEST_F(PartFileTest, AFailedWriteSaysWhyAndLeavesNothing) {
    // A file that may not grow stands for a full disk: both fail the write itself.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard one keeps its value, so the process may raise the
    // soft limit again without privileges.
    const rlimit small{64, previous.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // With 1000 bytes against a limit of 64, the system may first accept 64 and fail only on the
    // next call, so a short count must not pass for success.
    const std::string big(1000, 'x');
    int reason = 0;
    {
        PartFile file(path("out.png"));
        ASSERT_TRUE(file.create());
        EXPECT_FALSE(file.write(big.data(), big.size()));
        // Saved before the destructor, setrlimit or the test library can change errno.
        reason = errno;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The error arrives only because SIGXFSZ is ignored; by default that signal ends the process.
    EXPECT_EQ(reason, EFBIG);
    EXPECT_TRUE(entries().isEmpty());

    // Construction alone reports nothing; the missing parent folder shows at create, which must
    // not make that folder either.
    PartFile inMissingFolder(path("missing/out.png"));
    EXPECT_FALSE(inMissingFolder.create());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
