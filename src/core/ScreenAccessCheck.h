#pragma once
// The one check every command that reads the screen makes before it starts: the capture
// road, the framed recording and Scene Snap say the same thing and ask the same way.
#include <QString>

class FrameWindowControl;
class ScreenAccess;

inline const QString NO_SCREEN_ACCESS_MESSAGE = QStringLiteral("Screen capture needs an X11 session");

// Whether grabs can see other programs' windows now. When they cannot (or there is no
// `access` at all), access is asked for, the frame's flash says why nothing happens and
// the caller starts nothing.
bool checkScreenAccess(ScreenAccess* access, FrameWindowControl& frame);
