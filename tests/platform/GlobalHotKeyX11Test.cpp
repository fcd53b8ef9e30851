/*
 * Exercises a system-wide hot key against a real X server. Key strokes come from xdotool, and
 * further X connections take the part of other programs that hold or want the same key grab. A
 * press arrives as an event, so a test first spins the Qt event loop and then reads its counter.
 * The server and its keyboard state are shared by the tests, so helpers undo their grabs and
 * mapping changes on destruction and wait until the server has done so.
 */
#include "platform/GlobalHotKey.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The modifiers of ctrl+alt+super+m as the server sees them, with Alt on Mod1 and Super on Mod4.
// Lock keys are added to this by the tests that need them.
constexpr uint16_t COMBINATION = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Runs for the full time even when nothing arrives, which the checks for no press or no second
// press rely on. The short sleep keeps the loop from using up a processor.
void spinFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// A failed assertion returns only from this helper: the test is marked as failed but continues
// with its next line.
void xdotool(const QStringList& arguments) {
    ASSERT_TRUE(testsupport::xdotoolSucceeds(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
}

// The connection captures this, so a counter must stay where it was made and must not be copied in
// its place.
struct PressCounter {
    explicit PressCounter(GlobalHotKey& hotKey) {
        QObject::connect(&hotKey, &GlobalHotKey::pressed, [this] { ++presses; });
    }
    int count() const { return presses; }
    int presses = 0;
};

// Another X client, on its own connection, that may hold key grabs.
class OtherClient {
  public:
    OtherClient()
        : connection_(xcb_connect(nullptr, nullptr)) {
        // The grabs are made on the root window of the first screen.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_m);
        // The list may hold several key codes for m; the first is used. Looked up at construction,
        // it does not follow a later change of the mapping.
        keycode_ = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
    }
    // Releases its grabs and waits for the server to have done so: a plain disconnect
    // is handled by the server at its own pace, after our next request perhaps.
    ~OtherClient() {
        // Any key with any modifiers, so one request releases all grabs this connection made.
        xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
        // The server handles one connection's requests in order, so once this reply is here the
        // ungrab above has been carried out.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_disconnect(connection_);
    }
    // True when the server granted the grab.
    bool grab(uint16_t modifiers) {
        // The checked request keeps its error for xcb_request_check, which waits for the server's
        // verdict. The grab is thus in force, or refused, when this returns.
        auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode_, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        free(error);
        return error == nullptr;
    }
    xcb_keycode_t keycode() const { return keycode_; }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_keycode_t keycode_ = 0;
};

TEST(GlobalHotKeyX11Test, OnePressReachesPressedOnce) {
    auto hotKey = createGlobalHotKey();
    PressCounter spy(*hotKey);
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    EXPECT_TRUE(hotKey->isRegistered());

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 1);

    // A second stroke shows that the key works again after its release.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 2);
}

TEST(GlobalHotKeyX11Test, OtherCombinationsDoNothing) {
    auto hotKey = createGlobalHotKey();
    PressCounter spy(*hotKey);
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    // One modifier short of the combination, then none at all: a grab matches the exact set of
    // modifiers.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+m")});
    xdotool({QStringLiteral("key"), QStringLiteral("m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 0);
}

TEST(GlobalHotKeyX11Test, HoldingTheKeysGivesOnePress) {
    auto hotKey = createGlobalHotKey();
    PressCounter spy(*hotKey);
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    // Well past the server's auto-repeat delay, so repeats do come.
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(1500);
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 1);

    // The release ended the hold, so a new stroke counts again.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 2);
}

TEST(GlobalHotKeyX11Test, WorksWithNumLockOn) {
    auto hotKey = createGlobalHotKey();
    PressCounter spy(*hotKey);
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    // Num Lock adds a modifier to every key event, and a grab for the plain combination does not
    // match that. The lock is switched off again afterwards, since its state would outlast the
    // test.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 1);
}

TEST(GlobalHotKeyX11Test, CombinationHeldByAnotherClientIsTaken) {
    OtherClient other;
    ASSERT_TRUE(other.grab(COMBINATION));
    auto hotKey = createGlobalHotKey();
    EXPECT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::taken);
    EXPECT_FALSE(hotKey->isRegistered());
}

TEST(GlobalHotKeyX11Test, TakenReleasesTheVariantsItDidGrab) {
    OtherClient holder;
    // Only the Caps Lock variant is held, so the plain one was grabbed before the failure.
    ASSERT_TRUE(holder.grab(COMBINATION | XCB_MOD_MASK_LOCK));
    auto hotKey = createGlobalHotKey();
    EXPECT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::taken);
    OtherClient third;
    // A third connection can get the plain combination only if the failed registration let go of
    // it. The holder's own grab is no obstacle, as its modifiers differ.
    EXPECT_TRUE(third.grab(COMBINATION));
}

TEST(GlobalHotKeyX11Test, RegistersAgainOnceTheOtherClientLetsGo) {
    auto hotKey = createGlobalHotKey();
    {
        OtherClient other;
        ASSERT_TRUE(other.grab(COMBINATION));
        ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::taken);
    }
    EXPECT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
}

TEST(GlobalHotKeyX11Test, RegisteringTwiceKeepsOneRegistrationAndUnregisterReleasesIt) {
    auto hotKey = createGlobalHotKey();
    PressCounter spy(*hotKey);
    // The second call must succeed without a second signal for the same stroke.
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 1);

    hotKey->unregisterHotKey();
    EXPECT_FALSE(hotKey->isRegistered());
    OtherClient other;
    EXPECT_TRUE(other.grab(COMBINATION));
    // The variant with Mod2, usually Num Lock, must be released along with the plain one.
    EXPECT_TRUE(other.grab(COMBINATION | XCB_MOD_MASK_2));
}

TEST(GlobalHotKeyX11Test, DestroyingReleasesTheGrab) {
    // The temporary object is destroyed at the end of this statement, without a call to
    // unregisterHotKey.
    createGlobalHotKey()->registerHotKey();
    OtherClient other;
    EXPECT_TRUE(other.grab(COMBINATION));
}

// Moves the keysym m to another key code for the length of a test, as a layout switch does.
class MovedKey {
  public:
    // Reads the whole keyboard mapping, a table with one row of perKeycode_ keysyms for each key
    // code, and writes back a changed copy. The untouched table is kept for the destructor.
    MovedKey()
        : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        first_ = setup->min_keycode;
        // Both ends count: key codes 8 to 255 make 248 rows, which fits in 8 bits.
        count_ = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, first_, count_), nullptr);
        perKeycode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        original_.assign(keysyms, keysyms + count_ * perKeycode_);
        free(reply);

        std::vector<xcb_keysym_t> moved = original_;
        for (int code = 0; code < count_; ++code) {
            // Row number plus first_ is the key code: with first_ at 8, row 50 belongs to key code
            // 58.
            xcb_keysym_t* row = moved.data() + code * perKeycode_;
            const bool empty =
                std::all_of(row, row + perKeycode_, [](xcb_keysym_t keysym) { return keysym == 0; });
            if (row[0] == XK_m) {
                std::fill(row, row + perKeycode_, 0);
                oldKeycode = xcb_keycode_t(first_ + code);
            } else if (empty && newKeycode == 0 && first_ + code > 8) {
                row[0] = XK_m;
                row[1] = XK_M;
                newKeycode = xcb_keycode_t(first_ + code);
            }
        }
        apply(moved);
    }
    ~MovedKey() {
        apply(original_);
        xcb_disconnect(connection_);
    }

    // Zero means not found, so a test must check both codes before relying on the move.
    xcb_keycode_t oldKeycode = 0;
    xcb_keycode_t newKeycode = 0;

  private:
    void apply(const std::vector<xcb_keysym_t>& keysyms) {
        // The server tells its clients about the new mapping, which is how the hot key can learn
        // of it. The round trip below makes sure the change is in place on return.
        xcb_change_keyboard_mapping(connection_, count_, first_, perKeycode_, keysyms.data());
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_keycode_t first_ = 0;
    uint8_t count_ = 0;
    uint8_t perKeycode_ = 0;
    std::vector<xcb_keysym_t> original_;
};

TEST(GlobalHotKeyX11Test, FollowsTheKeyToItsNewKeyCode) {
    auto hotKey = createGlobalHotKey();
    PressCounter spy(*hotKey);
    ASSERT_EQ(hotKey->registerHotKey(), GlobalHotKey::Registration::registered);
    {
        MovedKey moved;
        ASSERT_NE(moved.oldKeycode, 0);
        ASSERT_NE(moved.newKeycode, 0);
        // Time for the hot key to hear of the new mapping and move its grab.
        spinFor(300);
        EXPECT_TRUE(hotKey->isRegistered());
        OtherClient other;
        // This client was created after the move, so its lookup finds the new key code and its
        // grab meets the hot key's.
        EXPECT_EQ(other.keycode(), moved.newKeycode);
        EXPECT_FALSE(other.grab(COMBINATION)) << "the new key code is grabbed";
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
        spinFor(300);
        EXPECT_EQ(spy.count(), 1);
    }
    // The old mapping is back by now; the hot key needs another turn of the event loop to follow
    // it, and the second press proves that it did.
    spinFor(300);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+m")});
    spinFor(300);
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
