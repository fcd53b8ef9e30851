/*
 * Picks the set of services to run with, and defines Platform's special members where the types
 * its pointers own are complete, as deleting them requires.
 */
#include "platform/Platform.h"

#include "platform/Desktop.h"
#include "platform/FaceDetector.h"
#include "platform/GlobalHotKey.h"
#include "platform/Panels.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/TextRecognitionPool.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowList.h"

Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

Platform Platform::fromEnvironment() {
    // An unset variable reads as an empty string and so selects system().
    return qEnvironmentVariable("CASELUME_PLATFORM") == QLatin1String("null") ? null() : system();
}
