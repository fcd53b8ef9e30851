/*
 * Turns a y-up screen area into the y-down rectangle of the capture tool, prints such a rectangle,
 * and words the alert for a failed grab.
 */
#include "capture/CaptureRegion.h"

#include <cmath>

namespace {

int roundedAwayFromZero(double value) {
    return static_cast<int>(std::round(value));
}

} // namespace

QRect captureRegion(const QRectF& screenRect, double firstScreenHeight, double scale) {
    // Distance from the top of the first screen down to the area's top edge.
    const double top = firstScreenHeight - (screenRect.y() + screenRect.height());
    // Scaling comes before rounding: a width of 100.4 at scale 2 becomes 200.8 and then 201, where
    // rounding first would give 200.
    return QRect(roundedAwayFromZero(screenRect.x() * scale), roundedAwayFromZero(top * scale),
                 roundedAwayFromZero(screenRect.width() * scale),
                 roundedAwayFromZero(screenRect.height() * scale));
}

QString regionString(const QRect& region) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(region.x())
        .arg(region.y())
        .arg(region.width())
        .arg(region.height());
}

QString grabFailureMessage(const QString& toolMessage, const QString& regionText) {
    const QString message = toolMessage.trimmed();
    const QString regionLine = QStringLiteral("Region: ") + regionText;
    return message.isEmpty() ? regionLine : message + QLatin1Char('\n') + regionLine;
}
