#include "platform/Sound.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace {

TEST(SoundTest, SystemSoundNamesMapToThemeEvents) {
    EXPECT_EQ(soundEventId(QStringLiteral("Glass")), QStringLiteral("screen-capture"));
    EXPECT_FALSE(soundEventId(QStringLiteral("glass")));
    EXPECT_FALSE(soundEventId(QStringLiteral("Nonexistent")));
    EXPECT_FALSE(soundEventId(QString()));
}

// A sound server that takes the player's connection and never answers; it lets go only
// once the caller is back from play(), or after long enough to show that the caller was
// waiting for it.
TEST(SoundTest, PlayingReturnsWhileTheSoundServerDoesNotAnswer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = dir.filePath(QStringLiteral("native")).toUtf8();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    qputenv("PULSE_SERVER", "unix:" + path);

    std::promise<void> callerBack;
    bool reached = false;
    bool heldUntilCallerBack = false;
    std::thread server([&, back = callerBack.get_future()] {
        pollfd incoming{listener, POLLIN, 0};
        const int connection =
            ::poll(&incoming, 1, 30000) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        reached = connection >= 0;
        heldUntilCallerBack = back.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        // Gone: the player's wait ends in silence, and later connections are refused.
        if (connection >= 0) ::close(connection);
        ::close(listener);
    });

    auto sound = createSound();
    // Asked again while the first still waits: dropped, not queued behind it.
    for (int i = 0; i < 5; ++i)
        sound->play(QStringLiteral("Glass"));
    sound->play(QStringLiteral("Nonexistent"));
    callerBack.set_value();
    server.join();
    sound.reset();
    qunsetenv("PULSE_SERVER");
    EXPECT_TRUE(reached) << "the sound never went to the server";
    EXPECT_TRUE(heldUntilCallerBack) << "play() waited for the server";
}

} // namespace
