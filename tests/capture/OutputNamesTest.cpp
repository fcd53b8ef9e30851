/*
 * Checks how output names are chosen: a free name is used as it stands, and a taken one gets a
 * number, from 2 up, before its extension.
 */
#include "capture/OutputNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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

    // The disk holds 2 and the claimed set holds 3, so the first free number is 4.
    touch(folder + "/a-framed 2.png");
    const QSet<QString> claimed{folder + "/a-framed 3.png"};
    EXPECT_EQ(uniqueOutputPath(folder, "a-framed.png", claimed), folder + "/a-framed 4.png");

    touch(folder + "/batch");
    EXPECT_EQ(uniqueOutputPath(folder, "batch"), folder + "/batch 2");
    EXPECT_EQ(uniqueOutputPath(folder, "iPhone Mockup 2026-12-17 at 4.05.01 AM.png"),
              folder + "/iPhone Mockup 2026-12-17 at 4.05.01 AM.png");
}

TEST(OutputDateStamp, FollowsThePattern) {
    const QDateTime when(QDate(2026, 12, 17), QTime(16, 5, 1));
    const QString stamp = outputDateStamp(when);
    // 16:05:01 gives "4.05.01": the hour has no leading zero, the minutes do. The text after it is
    // left unchecked.
    EXPECT_TRUE(stamp.startsWith("2026-12-17 at 4.05.01 ")) << stamp.toStdString();
}

} // namespace
