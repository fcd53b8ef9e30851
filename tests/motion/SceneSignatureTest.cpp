/*
 * Checks how a picture is reduced to a small signature, how two signatures are scored against each
 * other, and how SceneSnapWatch turns a series of grabs into decisions to save, go on or stop. The
 * watch compares each grab with the one before it, and both the score and the time since the last
 * save must exceed their limits. Times are passed in, so no test waits.
 */
#include "motion/SceneSignature.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QImage filled(QColor colour, QSize size = {160, 90}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

SceneSignature signatureOf(QColor colour) {
    // Fails only for a null image, which filled() does not make here.
    return *sceneSignature(filled(colour));
}

TEST(SceneSignatureTest, SixteenByNineRgbaBytes) {
    // Each of the 16 by 9 cells covers 20 by 20 pixels, so the colour edge at x 160 falls between
    // two cells and none mixes both colours.
    QImage image = filled(Qt::black, {320, 180});
    for (int y = 0; y < 180; ++y)
        for (int x = 160; x < 320; ++x)
            image.setPixel(x, y, qRgb(10, 20, 30));
    const auto signature = sceneSignature(image);
    ASSERT_TRUE(signature);
    // 16 * 9 cells of 4 bytes each.
    ASSERT_EQ(signature->size(), 576u);
    const uint8_t left[] = {0, 0, 0, 255};
    const uint8_t right[] = {10, 20, 30, 255};
    EXPECT_TRUE(std::equal(left, left + 4, signature->begin()));
    EXPECT_TRUE(std::equal(right, right + 4, signature->begin() + 15 * 4));
    EXPECT_FALSE(sceneSignature(QImage()));
}

TEST(SceneSignatureTest, ChangeScores) {
    struct Row {
        const char* name;
        QColor from, to;
        double score;
    };
    // The score is the mean difference over all four channels. Alpha is equal in opaque pictures,
    // so grey 103 gives 3 * 103 / (4 * 255) = 309 / 1020 and white reaches only 3/4.
    const Row rows[] = {
        {"the same picture", Qt::black, Qt::black, 0},
        {"black to grey 102: exactly the threshold", Qt::black, QColor(102, 102, 102), 0.3},
        {"black to grey 103", Qt::black, QColor(103, 103, 103), 309.0 / 1020},
        {"black to white: the largest for opaque grabs", Qt::black, Qt::white, 0.75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(sceneChangeScore(signatureOf(row.from), signatureOf(row.to)), row.score);
    }
    EXPECT_FALSE(sceneChangeScore(signatureOf(Qt::black), signatureOf(QColor(102, 102, 102))) > SCENE_CHANGE_THRESHOLD);
    EXPECT_TRUE(sceneChangeScore(signatureOf(Qt::black), signatureOf(QColor(103, 103, 103))) > SCENE_CHANGE_THRESHOLD);
}

TEST(SceneSignatureTest, WatchSavesOnlyMarkedChangesSpacedApart) {
    using Outcome = SceneSnapWatch::Outcome;
    const auto t0 = SceneSnapWatch::Clock::time_point{} + 100s;
    const SceneSignature black = signatureOf(Qt::black), white = signatureOf(Qt::white);
    const SceneSignature grey102 = signatureOf(QColor(102, 102, 102)), grey103 = signatureOf(QColor(103, 103, 103));

    SceneSnapWatch watch;
    EXPECT_EQ(watch.grabbed(white, t0), Outcome::keepWatching) << "the first poll only remembers";
    EXPECT_EQ(watch.grabbed(black, t0 + 1s), Outcome::save);
    EXPECT_EQ(watch.grabbed(white, t0 + 2s), Outcome::keepWatching) << "1 s after a save";
    EXPECT_EQ(watch.grabbed(black, t0 + 3500ms), Outcome::keepWatching) << "2.5 s exactly is not more";
    EXPECT_EQ(watch.grabbed(white, t0 + 3501ms), Outcome::save);

    SceneSnapWatch steps;
    steps.grabbed(black, t0);
    EXPECT_EQ(steps.grabbed(grey102, t0 + 10s), Outcome::keepWatching) << "0.3 is not above 0.3";
    // Grey 204 is 0.6 away from the first black, so this holds only because the unsaved grey 102
    // became the new picture to compare with.
    EXPECT_EQ(steps.grabbed(signatureOf(QColor(204, 204, 204)), t0 + 20s), Outcome::keepWatching)
        << "steps of 0.3 never count, however far they go";
    SceneSnapWatch jump;
    jump.grabbed(black, t0);
    EXPECT_EQ(jump.grabbed(grey103, t0 + 10s), Outcome::save);
}

TEST(SceneSignatureTest, OnlyFailuresInARowStopTheWatch) {
    using Outcome = SceneSnapWatch::Outcome;
    SceneSnapWatch watch;
    EXPECT_EQ(watch.grabFailed(), Outcome::keepWatching);
    EXPECT_EQ(watch.grabFailed(), Outcome::keepWatching);
    // One good grab sets the count of failures back to zero, so three more are needed to stop the
    // watch.
    watch.grabbed(signatureOf(Qt::black), {});
    EXPECT_EQ(watch.grabFailed(), Outcome::keepWatching);
    EXPECT_EQ(watch.grabFailed(), Outcome::keepWatching);
    EXPECT_EQ(watch.grabFailed(), Outcome::stopFailed);
}

} // namespace
