#pragma once
// The application menu's keys, which the shell owns. Main thread.
class QWidget;

class MenuKeys {
  public:
    // Makes the menu's keys work while `window` is the active window. Every Caselume
    // window calls it once when built, which also makes it one that re-opening counts.
    virtual void installMenuKeys(QWidget* window) = 0;

  protected:
    ~MenuKeys() = default;
};
