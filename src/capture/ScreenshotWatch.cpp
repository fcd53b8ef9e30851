#include "capture/ScreenshotWatch.h"

#include <QFileInfo>

std::optional<QString> newestNewScreenshot(const QList<AddedScreenshot>& added, QSet<QString>& seen,
                                           const QDateTime& watchStart, const QDateTime& now) {
    std::optional<AddedScreenshot> candidate;
    const QDateTime earliest = watchStart.addSecs(-2);
    for (AddedScreenshot item : added) {
        if (!ScreenshotWatcher::isStillImageName(item.path) || seen.contains(item.path)) continue;
        if (!item.created.isValid()) item.created = now;
        if (item.created < earliest) continue;
        seen.insert(item.path);
        if (!candidate || item.created > candidate->created) candidate = item;
    }
    if (!candidate) return std::nullopt;
    return candidate->path;
}

QString restyledFileName(const QString& screenshotPath) {
    const QString name = QFileInfo(screenshotPath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(" framed.png");
}
