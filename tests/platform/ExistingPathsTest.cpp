#include "platform/ExistingPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Asked about once per path and again after the folder has been read whole, every kind
// of entry gets the answer QFileInfo::exists gives.
TEST(ExistingPaths, AnswersAsAStatWouldBeforeAndAfterReadingTheFolder) {
    QTemporaryDir dir;
    const auto at = [&](const QString& name) { return dir.filePath(name); };
    for (int i = 0; i < 200; ++i)
        QFile(at(QStringLiteral("capture %1.png").arg(i))).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("a folder.png"));
    QFile::link(at(QStringLiteral("capture 1.png")), at(QStringLiteral("link.png")));
    QFile::link(at(QStringLiteral("nowhere.png")), at(QStringLiteral("dangling.png")));
    QFile(at(QStringLiteral("Ünïcode café.png"))).open(QIODevice::WriteOnly);

    struct Row {
        const char* name;
        QString path;
        bool exists;
    };
    const Row rows[] = {
        {"a file", at(QStringLiteral("capture 7.png")), true},
        {"a file with another's prefix", at(QStringLiteral("capture 7.pn")), false},
        {"a missing file", at(QStringLiteral("capture 999.png")), false},
        {"a folder", at(QStringLiteral("a folder.png")), true},
        {"a link to a file", at(QStringLiteral("link.png")), true},
        {"a link to nothing", at(QStringLiteral("dangling.png")), false},
        {"a name beyond ASCII", at(QStringLiteral("Ünïcode café.png")), true},
        {"in a missing folder", dir.filePath(QStringLiteral("gone/capture 1.png")), false},
        {"a file as a folder", at(QStringLiteral("capture 1.png/x.png")), false},
        {"the root", QStringLiteral("/"), true},
        {"no folder", QStringLiteral("capture 1.png"), QFileInfo::exists(QStringLiteral("capture 1.png"))},
    };
    ExistingPaths paths;
    for (int round = 0; round < 2; ++round) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (round ? ", folder read" : ", one by one"));
            EXPECT_EQ(paths.exists(row.path), row.exists);
        }
        // Enough questions about the folder for it to be read whole.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(paths.exists(at(QStringLiteral("capture %1.png").arg(i))));
    }
}

// A folder read whole is read again once it changes: a file removed or added since
// shows after the next refresh.
TEST(ExistingPaths, ARefreshForgetsTheFoldersChangedSinceTheyWereRead) {
    QTemporaryDir dir;
    const auto at = [&](int i) { return dir.filePath(QStringLiteral("capture %1.png").arg(i)); };
    for (int i = 0; i < 100; ++i)
        QFile(at(i)).open(QIODevice::WriteOnly);
    ExistingPaths paths;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(paths.exists(at(i)));
    paths.refresh(); // unchanged: the listing stays
    EXPECT_FALSE(paths.exists(at(100)));

    ASSERT_TRUE(QFile::remove(at(5)));
    QFile(at(100)).open(QIODevice::WriteOnly);
    paths.refresh();
    for (int i = 0; i <= 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paths.exists(at(i)), i != 5);
    }
}

} // namespace
