#include "platform/ScreenAccess.h"

namespace {

class SessionScreenAccess : public ScreenAccess {
  public:
    bool isGranted() const override { return screenAccessGranted(QProcessEnvironment::systemEnvironment()); }
    // There is no permission to ask for: X11 grants it, Wayland never does to an X client.
    void request() override {}
};

} // namespace

bool screenAccessGranted(const QProcessEnvironment& environment) {
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty()) return false;
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) return false;
    return environment.value(QStringLiteral("XDG_SESSION_TYPE"))
               .compare(QLatin1String("wayland"), Qt::CaseInsensitive) != 0;
}

std::unique_ptr<ScreenAccess> createScreenAccess() {
    return std::make_unique<SessionScreenAccess>();
}
