#include "core/ScreenAccessCheck.h"

#include "platform/ScreenAccess.h"

bool checkScreenAccess(ScreenAccess* access, const std::function<void(const QString&)>& flash) {
    if (access && access->isGranted()) return true;
    if (access) access->request();
    if (flash) flash(NO_SCREEN_ACCESS_MESSAGE);
    return false;
}
