#pragma once
// What the screenshot watch makes of a report of new files; pure, main thread.
#include "platform/ScreenshotWatcher.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The one screenshot a report opens: of the still images not in seen and created no
// earlier than 2 s before watchStart, the one created last (the first of equals).
// Every such image is added to seen, also those that do not open. An invalid creation
// time counts as now.
std::optional<QString> newestNewScreenshot(const QList<AddedScreenshot>& added, QSet<QString>& seen,
                                           const QDateTime& watchStart, const QDateTime& now);

// The name a restyled screenshot is saved under: "Shot.PNG" gives "Shot framed.png".
QString restyledFileName(const QString& screenshotPath);
