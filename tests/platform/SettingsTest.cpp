/*
 * Checks on real files that constructing Settings leaves its file at mode 0600 and the file's
 * folder at 0700, both when neither exists yet and when they are already there with looser modes.
 * One test lets the default constructor find the path through XDG_CONFIG_HOME, the other passes a
 * path in.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    // A failed stat gives mode_t(-1), which no masked mode can equal, so a missing file fails the
    // comparison. The mask drops the file type but keeps the setuid, setgid and sticky bits.
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return mode_t(-1);
    return info.st_mode & 07777;
}

// The settings hold recognised text and the paths of past captures.
TEST(SettingsFile, OnlyItsOwnerCanReadIt) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString folder = config.path() + QStringLiteral("/Caselume");
    {
        Settings settings;
        EXPECT_EQ(settings.path(), folder + QStringLiteral("/Caselume.conf"));
        EXPECT_EQ(modeOf(folder), mode_t(0700));
        EXPECT_EQ(modeOf(settings.path()), mode_t(0600)) << "before the first write";
        settings.setText(QStringLiteral("history"), QStringLiteral("[\"/home/someone/secret.png\"]"));
        EXPECT_EQ(modeOf(settings.path()), mode_t(0600)) << "after a rewrite";
    }
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsFile, LooserModesAreRepairedAtStartUp) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path() + QStringLiteral("/deep/Caselume");
    const QString path = folder + QStringLiteral("/Caselume.conf");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nautoCopy=true\n");
    file.close();
    // chmod ignores the umask, so the test starts from exactly these modes on any machine.
    chmod(QFile::encodeName(folder).constData(), 0755);
    chmod(QFile::encodeName(path).constData(), 0666);

    Settings settings(path);
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(settings.boolean(QStringLiteral("autoCopy")), true) << "the contents stay";
}

} // namespace
