#include "core/KeyLatch.h"

#include "platform/KeyboardState.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Often enough that a press made just after a release the latch did not see is rarely
// lost, and a hold ends about as the key comes up.
constexpr int POLL_MS = 25;

} // namespace

KeyLatch::Keyboard KeyLatch::systemKeyboard() {
    return {[](int key) { return keyIsDown(key); }, [] { return holdKeyboard(); }, [] { releaseKeyboard(); }};
}

KeyLatch::KeyLatch(Keyboard keyboard, QObject* parent)
    : QObject(parent)
    , keyboard_(std::move(keyboard)) {
    poll_.setInterval(POLL_MS);
    connect(&poll_, &QTimer::timeout, this, &KeyLatch::check);
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

KeyLatch::~KeyLatch() {
    setHolding(false);
}

bool KeyLatch::take(int key) {
    if (spent_.contains(key)) return false;
    spent_.insert(key);
    if (!keyboard_.isDown) return true;
    // Held before whoever took the key acts: a capture hides the frame, and the window
    // manager may hand the focus to another program before the next repeat.
    if (keyboard_.isDown(key) == true) setHolding(true);
    if (!poll_.isActive()) poll_.start();
    return true;
}

bool KeyLatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!spent_.contains(key->key())) return false;
    if (type == QEvent::KeyRelease) {
        // The release X sends between two repeats is not the key coming up. Qt tells it
        // by the press that follows at once, which it misses when the focus moves between
        // the two: where the keyboard can say, it decides.
        if (key->isAutoRepeat()) return false;
        const std::optional<bool> isDown = keyboard_.isDown ? keyboard_.isDown(key->key()) : std::nullopt;
        if (isDown != true) clear(key->key());
        return false;
    }
    // Taken here, the press is no shortcut either.
    event->accept();
    return true;
}

void KeyLatch::check() {
    const QSet<int> spent = spent_;
    bool down = false;
    bool known = false;
    for (const int key : spent) {
        const std::optional<bool> isDown = keyboard_.isDown(key);
        known = known || isDown.has_value();
        // Released where no window of ours saw it (the frame was away for a grab).
        if (isDown == false) clear(key);
        down = down || isDown == true;
    }
    setHolding(down);
    if (spent_.isEmpty() || !known) poll_.stop();
}

void KeyLatch::clear(int key) {
    spent_.remove(key);
    if (spent_.isEmpty()) {
        setHolding(false);
        poll_.stop();
    }
}

void KeyLatch::setHolding(bool hold) {
    if (hold == holding_) return;
    if (hold) {
        holding_ = keyboard_.hold && keyboard_.hold();
    } else {
        if (keyboard_.release) keyboard_.release();
        holding_ = false;
    }
}
