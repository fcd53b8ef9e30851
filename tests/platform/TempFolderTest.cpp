#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Points XDG_RUNTIME_DIR (or, with it unset, TMPDIR) at a scratch folder for one test.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedTmp_ = qgetenv("TMPDIR");
        ASSERT_TRUE(scratch_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch_.path()));
    }
    void TearDown() override {
        restore("XDG_RUNTIME_DIR", savedRuntime_);
        restore("TMPDIR", savedTmp_);
    }
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QString expected() const { return scratch_.path() + QStringLiteral("/caselume"); }

    QTemporaryDir scratch_;
    QByteArray savedRuntime_;
    QByteArray savedTmp_;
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
    EXPECT_EQ(*folder, scratch_.path() + QStringLiteral("/caselume-") + QString::number(geteuid()));
    EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST_F(TempFolderTest, ClosesUpAnOwnFolderThatOthersCouldRead) {
    ASSERT_TRUE(QDir().mkdir(expected()));
    chmod(QFile::encodeName(expected()).constData(), 0777);
    ASSERT_TRUE(privateTempFolder());
    EXPECT_EQ(modeOf(expected()), 0700u);
}

TEST_F(TempFolderTest, RefusesASymbolicLinkEvenToAGoodFolder) {
    QTemporaryDir target;
    chmod(QFile::encodeName(target.path()).constData(), 0700);
    ASSERT_TRUE(QFile::link(target.path(), expected()));
    EXPECT_FALSE(privateTempFolder());
    EXPECT_FALSE(temporaryFilePath(QStringLiteral("mockup-capture-")));
}

TEST_F(TempFolderTest, RefusesAFileInItsPlace) {
    QFile file(expected());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(privateTempFolder());
}

TEST_F(TempFolderTest, RefusesAFolderOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_TRUE(QDir().mkdir(expected()));
    ASSERT_EQ(chown(QFile::encodeName(expected()).constData(), 65534, 65534), 0);
    EXPECT_FALSE(privateTempFolder());
}

// In the shared temp folder anyone may take our name first. Whatever they left is never
// used nor touched; a fresh private folder of ours stands in and stays the same all run.
TEST_F(TempFolderTest, WithoutRuntimeFolderATakenNameGivesWayToAFreshPrivateFolder) {
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(scratch_.path()));
    const QString usual = scratch_.path() + QStringLiteral("/caselume-") + QString::number(geteuid());
    QTemporaryDir linkTarget;
    chmod(QFile::encodeName(linkTarget.path()).constData(), 0700);

    struct Planting {
        const char* name;
        std::function<bool()> plant;
        bool needsRoot;
    };
    const std::vector<Planting> plantings = {
        {"another user's folder",
         [&] {
             return QDir().mkdir(usual) && chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0;
         },
         true},
        {"a symbolic link to a good folder", [&] { return QFile::link(linkTarget.path(), usual); }, false},
        {"a regular file",
         [&] {
             QFile file(usual);
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
         },
         false},
    };
    for (const Planting& planting : plantings) {
        SCOPED_TRACE(planting.name);
        if (planting.needsRoot && geteuid() != 0) continue;
        QFile::remove(usual);
        QDir().rmdir(usual);
        ASSERT_TRUE(planting.plant());
        struct stat before {};
        ASSERT_EQ(lstat(QFile::encodeName(usual).constData(), &before), 0);

        const auto folder = privateTempFolder();
        ASSERT_TRUE(folder);
        EXPECT_NE(*folder, usual);
        EXPECT_TRUE(folder->startsWith(usual + QLatin1Char('-'))) << folder->toStdString();
        struct stat info {};
        ASSERT_EQ(lstat(QFile::encodeName(*folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(privateTempFolder(), folder);
        const auto file = temporaryFilePath(QStringLiteral("mockup-capture-"));
        ASSERT_TRUE(file);
        EXPECT_EQ(QFileInfo(*file).path(), *folder);

        struct stat after {};
        ASSERT_EQ(lstat(QFile::encodeName(usual).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(QDir(linkTarget.path()).isEmpty());
    }
}

TEST_F(TempFolderTest, TemporaryFileNamesCarryPrefixAndUpperCaseUuid) {
    const auto first = temporaryFilePath(QStringLiteral("mockup-pending-"));
    const auto second = temporaryFilePath(QStringLiteral("mockup-pending-"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    const QRegularExpression name(QStringLiteral(
        "^mockup-pending-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));
    const QFileInfo info(*first);
    EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
    EXPECT_EQ(info.path(), expected());
    EXPECT_FALSE(info.exists());
}

} // namespace
