#include "platform/Sound.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundTest, SystemSoundNamesMapToThemeEvents) {
    EXPECT_EQ(soundEventId(QStringLiteral("Glass")), QStringLiteral("screen-capture"));
    EXPECT_FALSE(soundEventId(QStringLiteral("glass")));
    EXPECT_FALSE(soundEventId(QStringLiteral("Nonexistent")));
    EXPECT_FALSE(soundEventId(QString()));
}

// The test machine has no sound server: playing must come back and stay silent, also
// when asked in quick succession and when the player goes away at once.
TEST(SoundTest, PlayingWithoutASoundServerIsSilent) {
    auto sound = createSound();
    for (int i = 0; i < 5; ++i)
        sound->play(QStringLiteral("Glass"));
    sound->play(QStringLiteral("Nonexistent"));
    sound.reset();
    SUCCEED();
}

} // namespace
