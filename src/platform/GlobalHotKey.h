#pragma once
// The system-wide capture key Ctrl+Alt+Super+M. The X11 implementation grabs it on
// the root window; elsewhere a null implementation reports `unavailable`.
#include <QObject>

#include <memory>

class GlobalHotKey : public QObject {
    Q_OBJECT
  public:
    enum class Registration { registered, taken, unavailable };

    using QObject::QObject;
    ~GlobalHotKey() override = default;

    // Grabs the key combination; a previous registration is removed first, so there is
    // never more than one. `taken` when another client holds the combination.
    virtual Registration registerHotKey() = 0;
    virtual void unregisterHotKey() = 0;
    virtual bool isRegistered() const = 0;

  signals:
    // Emitted on the main thread once per press; auto-repeat while held does not
    // emit again.
    void pressed();
};

// The implementation for this session: X11 when the app runs on xcb, else null.
std::unique_ptr<GlobalHotKey> createGlobalHotKey(QObject* parent = nullptr);
