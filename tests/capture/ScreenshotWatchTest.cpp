/*
 * Checks how one screenshot is chosen from a report of added files and how its framed copy is
 * named. Each table row passes a list of files and the paths already seen, then compares both the
 * returned path and the seen set, which the call updates in place. Times are offsets from a fixed
 * start, so the real clock plays no part.
 */
#include "capture/ScreenshotWatch.h"

#include <gtest/gtest.h>

namespace {

const QDateTime START(QDate(2026, 12, 17), QTime(4, 0, 0));
// Later than every dated row, so the file with no creation time, counted as now, beats the one
// made at 30 s.
const QDateTime NOW = START.addSecs(60);

AddedScreenshot item(const char* path, double secondsAfterStart) {
    return {path, START.addMSecs(qint64(secondsAfterStart * 1000))};
}

TEST(NewestNewScreenshot, ReportTable) {
    struct Row {
        const char* name;
        QList<AddedScreenshot> added;
        QSet<QString> seenBefore;
        std::optional<QString> opens;
        QSet<QString> seenAfter;
    };
    // The first two rows bracket the allowance before the start: 1.5 s early still counts, 3 s
    // early does not.
    const Row rows[] = {
        {"made 1.5 s before the start opens", {item("/s/a.png", -1.5)}, {}, "/s/a.png", {"/s/a.png"}},
        {"made 3 s before the start is left unmarked", {item("/s/a.png", -3)}, {}, std::nullopt, {}},
        {"two new: the later opens, both are marked",
         {item("/s/a.png", 2), item("/s/b.png", 5), item("/s/c.png", 1)},
         {},
         "/s/b.png",
         {"/s/a.png", "/s/b.png", "/s/c.png"}},
        {"equal times: the first stays",
         {item("/s/a.png", 2), item("/s/b.png", 2)},
         {},
         "/s/a.png",
         {"/s/a.png", "/s/b.png"}},
        {"a newer movie does not hide a screenshot",
         {item("/s/a.png", 2), item("/s/rec.mov", 9)},
         {},
         "/s/a.png",
         {"/s/a.png"}},
        {"seen before is skipped",
         {item("/s/a.png", 2), item("/s/b.png", 1)},
         {"/s/a.png"},
         "/s/b.png",
         {"/s/a.png", "/s/b.png"}},
        {"no creation time counts as now",
         {{"/s/a.png", QDateTime()}, item("/s/b.png", 30)},
         {},
         "/s/a.png",
         {"/s/a.png", "/s/b.png"}},
        {"nothing reported", {}, {}, std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QSet<QString> seen = row.seenBefore;
        EXPECT_EQ(newestNewScreenshot(row.added, seen, START, NOW), row.opens);
        EXPECT_EQ(seen, row.seenAfter);
    }
}

TEST(RestyledFileName, NameWithoutExtensionThenFramed) {
    EXPECT_EQ(restyledFileName("/home/u/Pictures/Screenshots/Shot.PNG"), "Shot framed.png");
    // Only the part after the last dot is dropped, so the dots in the date survive.
    EXPECT_EQ(restyledFileName("/p/Screenshot from 2026.12.17.png"), "Screenshot from 2026.12.17 framed.png");
    EXPECT_EQ(restyledFileName("/p/noextension"), "noextension framed.png");
}

} // namespace
