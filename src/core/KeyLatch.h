#pragma once
// One press, one action: a key that started a capture or a save is spent until it is
// let go. Held through the capture, the preview and the save, it starts nothing more,
// whichever window of ours has the focus meanwhile and whatever presses the move of
// the focus brings. While a spent key is down the keyboard is held, from the press on,
// so that the key reaches no other program either, however soon the focus moves to it;
// our windows keep their keys. One for the application; main thread.
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class KeyLatch : public QObject {
    Q_OBJECT
  public:
    // What the latch asks of the keyboard; the defaults ask the X server (KeyboardState).
    struct Keyboard {
        // Whether a key is down now; none where nobody can tell, and then only the key's
        // release seen by a window of ours ends its spell.
        std::function<std::optional<bool>(int key)> isDown;
        std::function<bool()> hold;
        std::function<void()> release;
    };
    static Keyboard systemKeyboard();

    explicit KeyLatch(Keyboard keyboard = systemKeyboard(), QObject* parent = nullptr);
    ~KeyLatch() override;

    // A press of `key` is about to start something: true when it may, and the key is
    // then spent until let go; false while it is still spent from an earlier press.
    bool take(int key);
    bool isSpent(int key) const { return spent_.contains(key); }
    bool holdsKeyboard() const { return holding_; }

  protected:
    // Installed on the application: presses of a spent key go nowhere, and its release
    // ends the spell.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Lets go of keys that are up, and holds the keyboard while a spent key is down.
    void check();
    void clear(int key);
    void setHolding(bool hold);

    Keyboard keyboard_;
    QSet<int> spent_;
    bool holding_ = false;
    QTimer poll_;
};
