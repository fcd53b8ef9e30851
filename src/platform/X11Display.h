#pragma once
// The X server the app runs on, chosen and checked before QApplication exists: Qt's own
// failure to reach a display is an abort with a page of plug-in text.
#include <QByteArray>

// Qt's platform for the QT_QPA_PLATFORM value `requested`: "offscreen" and "minimal"
// (tests, headless runs) stay as asked, and so does "xcb" with its options; anything
// else, unset or "wayland" included, becomes "xcb", as the app needs other programs'
// windows and a global key, which only X11 gives it.
QByteArray qtPlatformFor(const QByteArray& requested);

// Sets QT_QPA_PLATFORM to qtPlatformFor its value and, when that is xcb, checks that an
// X server answers at $DISPLAY. When none does, prints "Caselume needs an X11 display."
// on stderr and returns false; the caller then exits with status 1.
bool requireX11Display();
