/*
 * Follows a session story from the choice of captures to the finished picture: which files may
 * enter, which ten are taken, what label each gets, where rows go and what is drawn there. A story
 * is a column of rows, newest at the top, each a label band with its picture below. The drawing
 * tests use the positions the layout tests work out, so a change to a margin or band height shows
 * up in both. Layout positions count y upwards from the bottom edge.
 */
#include "library/SessionStory.h"

#include "platform/ImageFile.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(ExcludedFromStory, OwnNameMarkersAndTheSetsFolder) {
    struct Row {
        const char* name;
        QString path;
        bool excluded;
    };
    // Markers are looked for in the file name, with case respected; of the folder names only that
    // of a set counts. That is why Tilted/x.png stays in although a file named Tilted would go,
    // and why a slide is no longer recognised once its folder is renamed.
    const Row rows[] = {
        {"a capture", QStringLiteral("/p/iPhone Mockup 2026-01-02 at 1.02.03 PM.png"), false},
        {"multi-phone stage", QStringLiteral("/p/Multi-Phone Stage 2026-01-02 at 1.02.03 PM.png"), true},
        {"tilted frame", QStringLiteral("/p/Tilted Frame 2026-01-02 at 1.02.03 PM.png"), true},
        {"scene snap", QStringLiteral("/p/Scene 2026-01-02 at 1.02.03 PM.png"), true},
        {"story strip", QStringLiteral("/p/My Story Strip.png"), true},
        {"an earlier story", QStringLiteral("/p/Session Story 2026-01-02 at 1.02.03 PM.png"), true},
        {"a slide in a set's folder", QStringLiteral("/p/App Store Set 2026-01-02 at 1.02.03 PM/iPad.png"),
         true},
        {"a slide in a renamed folder", QStringLiteral("/p/store/iPad.png"), false},
        {"lower-case scene is no marker", QStringLiteral("/p/my scene.png"), false},
        {"case matters", QStringLiteral("/p/tilted.png"), false},
        {"markers in a folder name other than the set's", QStringLiteral("/p/Tilted/x.png"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(excludedFromStory(row.path), row.excluded);
    }
}

TEST(ChooseStoryRecords, OnlyImagesCountTowardsTheLimitOfTen) {
    std::vector<HistoryItem> history;
    QSet<QString> images;
    for (int i = 0; i < 14; ++i) {
        const QString path = QStringLiteral("/p/capture %1.png").arg(i);
        history.push_back({path, 100.0 - i});
        // Three of the newest ten are movies or gone.
        if (i != 1 && i != 4 && i != 7) images.insert(path);
    }
    history.insert(history.begin() + 2, {QStringLiteral("/p/Tilted Frame x.png"), 99.5});
    // The tilted frame counts as an image, so that its name alone can keep it out. Without it and
    // captures 1, 4 and 7, the ten taken are 0, 2, 3, 5, 6, 8, 9, 10, 11 and 12; had the limit
    // been applied before the filter, the list would end sooner.
    images.insert(QStringLiteral("/p/Tilted Frame x.png"));

    const auto chosen =
        chooseStoryRecords(history, [&](const QString& path) { return images.contains(path); });
    ASSERT_EQ(chosen.size(), 10u);
    EXPECT_EQ(chosen.front().path, QStringLiteral("/p/capture 0.png"));
    EXPECT_EQ(chosen[1].path, QStringLiteral("/p/capture 2.png"));
    EXPECT_EQ(chosen.back().path, QStringLiteral("/p/capture 12.png"));
}

TEST(StoryLabel, DateOrFileName) {
    EXPECT_EQ(storyLabel(std::nullopt, QStringLiteral("/p/a b.png")), QStringLiteral("a b.png"));
    const QDateTime when(QDate(2026, 3, 14), QTime(15, 9, 26));
    // The expected text is made with the system locale as well, so the test holds whatever
    // language the machine uses.
    EXPECT_EQ(storyLabel(double(when.toSecsSinceEpoch()), QStringLiteral("/p/a.png")),
              QLocale::system().toString(when, QStringLiteral("MMM d, h:mm AP")));
}

TEST(StoryLayout, WorkedExample) {
    // The first picture shrinks to 1080 wide and 2796 * 1080 / 1290 = 2340.84 high; the second is
    // narrower and keeps its size, centred at (1160 - 800) / 2 = 180. Downwards come a margin of
    // 40, then per row a band of 48, the picture and a space of 28, then 40 again: 80 + 2 * 76 +
    // 2340.84 + 600 = 3172.84, which becomes 3173.
    const StoryLayout layout = storyLayout({{1290, 2796}, {800, 600}});
    EXPECT_EQ(layout.width, 1160);
    EXPECT_EQ(layout.height, 3173);
    ASSERT_EQ(layout.rows.size(), 2u);
    EXPECT_NEAR(layout.rows[0].labelY, 3085, 1e-9);
    EXPECT_NEAR(layout.rows[0].picture.x(), 40, 1e-9);
    EXPECT_NEAR(layout.rows[0].picture.y(), 744.16, 0.01);
    EXPECT_NEAR(layout.rows[0].picture.width(), 1080, 1e-9);
    EXPECT_NEAR(layout.rows[0].picture.height(), 2340.84, 0.01);
    EXPECT_NEAR(layout.rows[1].labelY, 668.16, 0.01);
    EXPECT_EQ(layout.rows[1].picture.size(), QSizeF(800, 600));
    EXPECT_NEAR(layout.rows[1].picture.x(), 180, 1e-9);
    EXPECT_NEAR(layout.rows[1].picture.y(), 68.16, 0.01);
}

QRgb pixelAt(const QImage& image, double x, double y) {
    // With a height of 3173, y = 3084 reads row 88, the first one below the upper margin of 40 and
    // the band of 48.
    return image.pixel(int(x), image.height() - 1 - int(y));
}

TEST(DrawSessionStory, PicturesLabelsAndBackdrop) {
    QImage newer(1290, 2796, QImage::Format_RGB32);
    newer.fill(QColor(0, 0, 255));
    QImage older(800, 600, QImage::Format_RGB32);
    older.fill(QColor(0, 255, 0));
    // Both ends of the backdrop are the same colour, so its pixels can be compared exactly at any
    // height.
    const BackdropColors backdrop{styleRGB(90, 20, 20), styleRGB(90, 20, 20)};
    const auto story =
        drawSessionStory({{newer, QStringLiteral("MARCH 14")}, {older, QStringLiteral("x")}}, backdrop);
    ASSERT_TRUE(story);
    ASSERT_EQ(story->size(), QSize(1160, 3173));
    // The samples lie a pixel or so to either side of the picture edges, away from rows that are
    // partly covered: the lower edges are at 744.16 and 68.16.
    EXPECT_EQ(QColor::fromRgb(pixelAt(*story, 41, 745)), QColor(0, 0, 255));
    EXPECT_EQ(QColor::fromRgb(pixelAt(*story, 1118, 3084)), QColor(0, 0, 255));
    EXPECT_EQ(QColor::fromRgb(pixelAt(*story, 39, 1000)), QColor(90, 20, 20));
    EXPECT_EQ(QColor::fromRgb(pixelAt(*story, 181, 69)), QColor(0, 255, 0));
    EXPECT_EQ(QColor::fromRgb(pixelAt(*story, 179, 69)), QColor(90, 20, 20));
    EXPECT_EQ(QColor::fromRgb(pixelAt(*story, 580, 67)), QColor(90, 20, 20));
    // The label stands in its band, centred, and never in the picture below it.
    int bright = 0;
    double left = 1160;
    double right = 0;
    double bottom = 3173;
    double top = 0;
    // Backdrop and blue picture have a qGray of 44 and 39, so what passes 150 is lettering. The
    // label has capitals and digits without descenders, which makes the distance from bottom to
    // top the height of a capital.
    for (double y = 3085; y < 3133; ++y)
        for (double x = 0; x < 1160; ++x)
            if (qGray(pixelAt(*story, x, y)) > 150) {
                ++bright;
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    EXPECT_GT(bright, 100);
    EXPECT_NEAR((left + right) / 2, 580, 4);
    // 26 points are 26 pixels: capitals about 19 high (at 96 dpi they would be 25).
    EXPECT_NEAR(top - bottom + 1, 19, 2);
}

TEST(DrawSessionStory, TallerThanTheImageLimitScaledDownWhole) {
    // Seven phone screenshots stack to 16997.86 pixels at their own size.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow, Qt::white};
    std::vector<StoryPicture> pictures;
    std::vector<QSize> sizes;
    for (const QColor& colour : colours) {
        QImage picture(1290, 2796, QImage::Format_RGB32);
        picture.fill(colour);
        pictures.push_back({picture, QStringLiteral("x")});
        sizes.push_back(picture.size());
    }
    const StoryLayout layout = storyLayout(sizes);
    // Unscaled, the height is 7 * (48 + 2340.84 + 28) + 80. One factor shrinks margins, bands and
    // pictures alike, so the proportions stay.
    const double scale = MAX_IMAGE_SIDE / 16997.86;
    EXPECT_NEAR(layout.scale, scale, 1e-6);
    EXPECT_EQ(layout.height, MAX_IMAGE_SIDE);
    EXPECT_EQ(layout.width, 1119); // 1160, scaled
    ASSERT_EQ(layout.rows.size(), 7u);
    // Walks down from the upper margin row by row; what is left after the last space must be the
    // lower margin, which shows that no row was cut off.
    double above = layout.height - 40 * scale;
    for (const StoryRow& row : layout.rows) {
        EXPECT_NEAR(row.labelY, above - 48 * scale, 1e-3);
        EXPECT_NEAR(row.picture.width(), 1080 * scale, 1e-3);
        EXPECT_NEAR(row.picture.height(), 2340.84 * scale, 1e-2);
        EXPECT_NEAR(row.picture.center().x(), layout.width / 2.0, 0.5);
        above = row.picture.y() - 28 * scale;
    }
    EXPECT_NEAR(above, 40 * scale, 0.5);

    const auto story = drawSessionStory(pictures, {styleRGB(0, 0, 0), styleRGB(0, 0, 0)});
    ASSERT_TRUE(story);
    EXPECT_EQ(story->size(), QSize(layout.width, layout.height));
    for (size_t i = 0; i < layout.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QPointF centre = layout.rows[i].picture.center();
        EXPECT_EQ(QColor::fromRgb(pixelAt(*story, centre.x(), centre.y())), colours[i]);
    }
}

} // namespace
