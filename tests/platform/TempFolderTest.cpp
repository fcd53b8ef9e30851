/*
 * Checks which private folder the program takes for its temporary files and which ones it refuses,
 * by planting real folders, files and links in a scratch directory. The fixture steers the code
 * under test through environment variables alone: with XDG_RUNTIME_DIR set the folder is expected
 * there, and with it unset the tests point TMPDIR and, for the fallback, XDG_CACHE_HOME at scratch
 * paths. A test has to set these before its first call. The outcome is then judged both from the
 * returned folder or refusal and from what lstat and Qt find on disk.
 */
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask 07777
// keeps the setuid, setgid and sticky bits as well, so a comparison with 0700 fails on those too.
// The struct starts zeroed, so a path that cannot be read gives 0 and fails that comparison.
mode_t modeOf(const QString& path) {
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Points XDG_RUNTIME_DIR (or, with it unset, TMPDIR and XDG_CACHE_HOME) at a scratch
// folder for one test.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the assertion below: TearDown runs even when SetUp fails, and would
        // otherwise restore null values and so unset the real variables.
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedTmp_ = qgetenv("TMPDIR");
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        ASSERT_TRUE(scratch_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch_.path()));
    }
    void TearDown() override {
        restore("XDG_RUNTIME_DIR", savedRuntime_);
        restore("TMPDIR", savedTmp_);
        restore("XDG_CACHE_HOME", savedCache_);
    }
    static void restore(const char* name, const QByteArray& value) {
        // A null value means the variable was not set at all; one that was set but empty comes
        // back empty and not null, and is put back as such.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Holds only while XDG_RUNTIME_DIR points at the scratch folder. Without it the usual name
    // ends in the user's id, and the tests build that path themselves.
    QString expected() const { return scratch_.path() + QStringLiteral("/caselume"); }

    // Made anew for each test and removed with its contents when the fixture is destroyed, which
    // is after TearDown has turned the environment away from it.
    QTemporaryDir scratch_;
    QByteArray savedRuntime_;
    QByteArray savedTmp_;
    QByteArray savedCache_;
};

TEST_F(TempFolderTest, CreatesThePrivateFolderInTheRuntimeFolder) {
    const auto folder = privateTempFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, expected());
    EXPECT_TRUE(QFileInfo(*folder).isDir());
    EXPECT_EQ(modeOf(*folder), 0700u);
    // A second call finds the same folder.
    EXPECT_EQ(privateTempFolder(), folder);
}

TEST_F(TempFolderTest, WithoutRuntimeFolderUsesThePerUserFolderInTheSystemTemp) {
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(scratch_.path()));
    const auto folder = privateTempFolder();
    ASSERT_TRUE(folder);
    // The temp folder is shared between users, so the name carries the effective user id: user
    // 1000 gets caselume-1000.
    EXPECT_EQ(*folder, scratch_.path() + QStringLiteral("/caselume-") + QString::number(geteuid()));
    EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST_F(TempFolderTest, ClosesUpAnOwnFolderThatOthersCouldRead) {
    ASSERT_TRUE(QDir().mkdir(expected()));
    // Set by a separate chmod because the mode given by mkdir passes through the umask. The folder
    // is our own, so it is expected to be narrowed to 0700 in place and not refused.
    chmod(QFile::encodeName(expected()).constData(), 0777);
    ASSERT_TRUE(privateTempFolder());
    EXPECT_EQ(modeOf(expected()), 0700u);
}

TEST_F(TempFolderTest, RefusesASymbolicLinkEvenToAGoodFolder) {
    QTemporaryDir target;
    // The target is our own and already 0700, so only the link itself can be the ground for the
    // refusal.
    chmod(QFile::encodeName(target.path()).constData(), 0700);
    ASSERT_TRUE(QFile::link(target.path(), expected()));
    EXPECT_FALSE(privateTempFolder());
    EXPECT_FALSE(temporaryFilePath(QStringLiteral("mockup-capture-")));
    // The same refusal has to come through the function that makes file paths, with its reason and
    // folder intact, so that a caller can tell the user what is in the way.
    const TemporaryFileResult made = makeTemporaryFilePath(QStringLiteral("mockup-capture-"));
    EXPECT_FALSE(made.path);
    EXPECT_EQ(made.refusal.reason, TempFolderRefusal::link);
    EXPECT_EQ(made.refusal.folder, expected());
    // The fault lies in the private folder itself, not in a folder above it; the missing runtime
    // folder further down is the opposite case.
    EXPECT_FALSE(made.refusal.onTheWay);
}

TEST_F(TempFolderTest, RefusesAFileInItsPlace) {
    QFile file(expected());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const TempFolderResult result = usePrivateTempFolder();
    EXPECT_FALSE(result.folder);
    EXPECT_EQ(result.refusal.reason, TempFolderRefusal::notFolder);
    EXPECT_EQ(result.refusal.folder, expected());
}

TEST_F(TempFolderTest, AMissingRuntimeFolderIsNamedAsTheFolderOnTheWay) {
    const QString missing = scratch_.path() + QStringLiteral("/gone");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(missing));
    const TempFolderResult result = usePrivateTempFolder();
    EXPECT_FALSE(result.folder);
    EXPECT_EQ(result.refusal.reason, TempFolderRefusal::missing);
    // The refusal names the missing parent, scratch/gone, and not scratch/gone/caselume, because
    // the parent is what has to be put right.
    EXPECT_EQ(result.refusal.folder, missing);
    EXPECT_TRUE(result.refusal.onTheWay);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "the runtime folder is the system's to make";
}

TEST_F(TempFolderTest, RefusesAFolderOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_TRUE(QDir().mkdir(expected()));
    // Past the skip above we run as root with id 0, so 65534 is sure to be a different owner.
    ASSERT_EQ(chown(QFile::encodeName(expected()).constData(), 65534, 65534), 0);
    const TempFolderResult result = usePrivateTempFolder();
    EXPECT_FALSE(result.folder);
    EXPECT_EQ(result.refusal.reason, TempFolderRefusal::notYours);
    EXPECT_EQ(result.refusal.folder, expected());
}

// In the shared temp folder anyone may take our name first. Whatever they left is never
// used nor touched; one folder in the user's cache stands in, the same for every run, so
// that one instance and the launch sweep hold. Our own folder there is kept.
TEST_F(TempFolderTest, WithoutRuntimeFolderATakenNameGivesWayToOneFolderInTheCache) {
    QTemporaryDir linkTarget;
    chmod(QFile::encodeName(linkTarget.path()).constData(), 0700);
    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = scratch_.path() + QStringLiteral("/tmp");
    const QString cache = scratch_.path() + QStringLiteral("/cache");
    ASSERT_TRUE(QDir().mkdir(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString usual = tmp + QStringLiteral("/caselume-") + QString::number(geteuid());
    const QString standIn = cache + QStringLiteral("/caselume-temp");
    // The chmod gives the exact mode whatever the umask; with a umask of 022, a folder asked for
    // as 0777 would otherwise end up as 0755.
    auto makeFolder = [](const QString& path, mode_t mode) {
        return QDir().mkdir(path) && chmod(QFile::encodeName(path).constData(), mode) == 0;
    };

    // One starting state and its outcome. plant builds what stands on disk before the call and
    // returns whether that worked; an empty expected means that no folder at all may be given.
    struct Case {
        const char* name;
        std::function<bool()> plant;
        std::optional<QString> expected;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"nothing there", [] { return true; }, usual},
        {"our own folder", [&] { return makeFolder(usual, 0700); }, usual},
        {"our own folder that others could read", [&] { return makeFolder(usual, 0755); }, usual},
        {"another user's folder",
         [&] {
             return makeFolder(usual, 0700) && chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0;
         },
         standIn, true},
        {"a symbolic link to a good folder", [&] { return QFile::link(linkTarget.path(), usual); }, standIn},
        {"a regular file",
         [&] {
             QFile file(usual);
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
         },
         standIn},
        {"the stand-in already there from an earlier run",
         [&] {
             // The cache folder comes first, since QDir::mkdir makes one level only and fails when
             // the parent is missing.
             return QFile::link(linkTarget.path(), usual) && makeFolder(cache, 0700) &&
                    makeFolder(standIn, 0700);
         },
         standIn},
        {"the stand-in taken as well",
         [&] {
             return QFile::link(linkTarget.path(), usual) && makeFolder(cache, 0700) &&
                    QFile::link(linkTarget.path(), standIn);
         },
         std::nullopt},
        {"a cache home of another user",
         [&] {
             // Root could write here whatever the mode, so the refusal has to come from a check of
             // the folder and not from a failed mkdir.
             return QFile::link(linkTarget.path(), usual) && makeFolder(cache, 0777) &&
                    chown(QFile::encodeName(cache).constData(), 65534, 65534) == 0;
         },
         std::nullopt, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Passes over this row alone; GTEST_SKIP would leave the whole test and drop the rows
        // after it.
        if (row.needsRoot && geteuid() != 0) continue;
        // Each row starts from nothing. QFile::remove goes first because it takes away a link
        // itself, while removeRecursively on a link would empty the folder it points to. On a real
        // folder the first call fails harmlessly and the second does the work.
        for (const QString& path : {usual, standIn, cache}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
        ASSERT_TRUE(row.plant());
        struct stat before {};
        // False only for the row that plants nothing at the usual name. The state is kept to
        // compare with after the calls.
        const bool planted = lstat(QFile::encodeName(usual).constData(), &before) == 0;

        const auto folder = privateTempFolder();
        EXPECT_EQ(folder, row.expected);
        EXPECT_EQ(privateTempFolder(), folder) << "the next call, as the next run, finds the same";
        EXPECT_EQ(temporaryFilePath(QStringLiteral("mockup-capture-")).has_value(), folder.has_value());
        if (folder) {
            struct stat info {};
            ASSERT_EQ(lstat(QFile::encodeName(*folder).constData(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_uid, geteuid());
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
        if (planted && folder != usual) {
            struct stat after {};
            ASSERT_EQ(lstat(QFile::encodeName(usual).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        // Nothing may have been written through any of the planted links.
        EXPECT_TRUE(QDir(linkTarget.path()).isEmpty());
        // The planted entry or our own new folder is the only one allowed: with nothing planted,
        // folder equals usual and the count is 1, and with a link planted the link alone gives 1.
        // QDir::System makes the listing include broken links too.
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                  planted || folder == usual ? 1 : 0)
            << "no folder of a random name beside it";
    }
}

// Every folder on the way to the cache home counts, not only the last: one that leads
// into another user's folder is refused, and nothing is made in it.
TEST_F(TempFolderTest, WithoutRuntimeFolderACacheHomeBelowAnotherUsersFolderIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = scratch_.path() + QStringLiteral("/tmp");
    const QString theirs = scratch_.path() + QStringLiteral("/theirs");
    const QString local = scratch_.path() + QStringLiteral("/local");
    ASSERT_TRUE(QDir().mkdir(tmp) && QDir().mkdir(theirs));
    ASSERT_EQ(chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    // Open to everyone, so that writing there would succeed and only the owner gives the path
    // away.
    ASSERT_EQ(chmod(QFile::encodeName(theirs).constData(), 0777), 0);
    // The link is ours and lies in our scratch folder; it is only by following it that local/cache
    // turns out to be inside the other user's folder.
    ASSERT_TRUE(QFile::link(theirs, local));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(local + QStringLiteral("/cache")));
    // Our usual name in the shared folder is taken.
    QTemporaryDir linkTarget;
    ASSERT_TRUE(
        QFile::link(linkTarget.path(), tmp + QStringLiteral("/caselume-") + QString::number(geteuid())));

    EXPECT_FALSE(privateTempFolder());
    EXPECT_TRUE(QDir(theirs).isEmpty());
}

TEST_F(TempFolderTest, TemporaryFileNamesCarryPrefixAndUpperCaseUuid) {
    const auto first = temporaryFilePath(QStringLiteral("mockup-pending-"));
    const auto second = temporaryFilePath(QStringLiteral("mockup-pending-"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Anchored at both ends, so lower-case digits, braces around the UUID or a suffix after .png
    // fail the match.
    const QRegularExpression name(QStringLiteral(
        "^mockup-pending-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));
    const QFileInfo info(*first);
    EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
    EXPECT_EQ(info.path(), expected());
    // Only a name is handed out; creating the file is left to the caller.
    EXPECT_FALSE(info.exists());
}

} // namespace
