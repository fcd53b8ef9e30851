/*
 * Gates screen-reading commands on access; the call that has to ask returns false whatever
 * request() achieves.
 */
#include "core/ScreenAccessCheck.h"

#include "core/FrameWindowControl.h"
#include "platform/ScreenAccess.h"

bool checkScreenAccess(ScreenAccess* access, FrameWindowControl& frame) {
    if (access && access->isGranted()) return true;
    if (access) access->request();
    frame.flash(NO_SCREEN_ACCESS_MESSAGE);
    return false;
}
