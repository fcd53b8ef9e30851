#pragma once
// What the services of Platform::null() say in place of their work: the grab's failure
// message, and the lines the panels and the desktop write to standard error.
#include <QString>

inline const QString NULL_GRAB_MESSAGE =
    QStringLiteral("Screen capture is not available: Caselume runs without its desktop services.");
inline const QString NULL_PANELS_MESSAGE =
    QStringLiteral("file panels are not available: Caselume runs without its desktop services.");
inline const QString NULL_DESKTOP_MESSAGE =
    QStringLiteral("the file browser is not available: Caselume runs without its desktop services.");
