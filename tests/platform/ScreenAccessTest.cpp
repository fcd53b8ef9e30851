/*
 * Checks which environment variables count as a session whose screen may be read, and that asking
 * for access leaves the answer as it was.
 */
#include "platform/ScreenAccess.h"

#include <gtest/gtest.h>

namespace {

// A null field stands for a variable that is not set; granted is the expected answer.
struct Session {
    const char* name;
    const char* display;
    const char* waylandDisplay;
    const char* sessionType;
    bool granted;
};

TEST(ScreenAccessTest, GrantedOnlyOnAnX11Session) {
    // Access needs DISPLAY and no sign of Wayland: either WAYLAND_DISPLAY or a session type of
    // wayland, in any case of letters, is enough to refuse. A type such as tty does not refuse.
    const Session rows[] = {
        {"X11 session", ":0", nullptr, "x11", true},
        {"X11 without a session type", ":0", nullptr, nullptr, true},
        {"Xvfb for tests", ":99", nullptr, "tty", true},
        {"Wayland through XWayland", ":0", "wayland-0", "wayland", false},
        {"Wayland display alone", ":0", "wayland-0", nullptr, false},
        {"Wayland session type alone", ":1", nullptr, "wayland", false},
        {"Wayland session type in capitals", ":1", nullptr, "Wayland", false},
        {"no display at all", nullptr, nullptr, "x11", false},
    };
    for (const Session& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts empty, so the session the tests run in has no influence on the rows.
        QProcessEnvironment environment;
        if (row.display) environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(row.display));
        if (row.waylandDisplay)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(row.waylandDisplay));
        if (row.sessionType)
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(row.sessionType));
        EXPECT_EQ(screenAccessGranted(environment), row.granted);
    }
}

TEST(ScreenAccessTest, RequestChangesNothing) {
    auto access = createScreenAccess();
    // Depends on the session the test runs in, so only the lack of change is checked, not the
    // value.
    const bool before = access->isGranted();
    access->request();
    EXPECT_EQ(access->isGranted(), before);
}

} // namespace
