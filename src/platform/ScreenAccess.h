#pragma once
// Whether screen grabs can see other programs' windows. On an X11 session they can;
// under Wayland the app runs through XWayland and sees only its own windows, and
// nothing the app can ask for changes that.
#include <QProcessEnvironment>

#include <memory>

class ScreenAccess {
  public:
    virtual ~ScreenAccess() = default;
    // Checked at each use: the answer can change only with a new session.
    virtual bool isGranted() const = 0;
    // Asks the system for access; the answer is not awaited.
    virtual void request() = 0;
};

// Granted for an X11 session: an X display and no sign of a Wayland session.
bool screenAccessGranted(const QProcessEnvironment& environment);

// The implementation that reads this process's environment.
std::unique_ptr<ScreenAccess> createScreenAccess();
