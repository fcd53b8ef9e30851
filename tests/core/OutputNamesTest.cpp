/*
 * Checks the output naming functions against real files in a temporary folder that is removed when
 * each test ends, so every expected path depends on what the test has created up to that point.
 */
#include "core/OutputNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed open ends only this helper; the calling test records the failure and runs on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(UniqueOutputPath, TakenNamesGetANumberBeforeTheExtension) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(uniqueOutputPath(folder, "a-framed.png"), folder + "/a-framed.png");

    touch(folder + "/a-framed.png");
    EXPECT_EQ(uniqueOutputPath(folder, "a-framed.png"), folder + "/a-framed 2.png");

    touch(folder + "/a-framed 2.png");
    // Nothing exists on disk under number 3, yet a claimed path counts as taken, so the result
    // skips from 2 to 4.
    const QSet<QString> claimed{folder + "/a-framed 3.png"};
    EXPECT_EQ(uniqueOutputPath(folder, "a-framed.png", claimed), folder + "/a-framed 4.png");

    touch(folder + "/batch");
    EXPECT_EQ(uniqueOutputPath(folder, "batch"), folder + "/batch 2");
    EXPECT_EQ(uniqueOutputPath(folder, "iPhone Mockup 2026-12-17 at 4.05.01 AM.png"),
              folder + "/iPhone Mockup 2026-12-17 at 4.05.01 AM.png");
}

TEST(UniqueOutputPath, AFolderTakesItsNumberAfterTheWholeName) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The dots in the time are no extension here: splitting at the last one would give "4.05 2.01
    // AM".
    const QString stamped = "App Store Set 2026-12-17 at 4.05.01 AM";
    QDir().mkpath(folder + "/" + stamped);
    touch(folder + "/App Store Set y");
    touch(folder + "/Tilted Frame x.png");
    EXPECT_EQ(uniqueOutputPath(folder, stamped, {}, OutputKind::folder), folder + "/" + stamped + " 2");
    // A file in the way of a folder takes its name too.
    EXPECT_EQ(uniqueOutputPath(folder, "App Store Set y", {}, OutputKind::folder), folder + "/App Store Set y 2");
    EXPECT_EQ(uniqueOutputPath(folder, "Tilted Frame x.png"), folder + "/Tilted Frame x 2.png");
}

TEST(OutputDateStamp, FollowsThePattern) {
    // Hour 16 must come out as 4; the check stops before whatever follows the seconds.
    const QDateTime when(QDate(2026, 12, 17), QTime(16, 5, 1));
    const QString stamp = outputDateStamp(when);
    EXPECT_TRUE(stamp.startsWith("2026-12-17 at 4.05.01 ")) << stamp.toStdString();
}

} // namespace
