#pragma once
#include <QIcon>

// The installed "caselume" theme icon, else the same picture drawn here (a dark phone
// on a blue tile), for the tray and the windows.
QIcon applicationIcon();
