/*
 * Builds one wall-clock stamp and wraps it in the movie and scene file names; the dots in h.mm.ss
 * keep out colons, which some file systems refuse.
 */
#include "motion/MotionNames.h"

#include <QLocale>

QString motionDateStamp(const QDateTime& when) {
    return QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP"));
}

QString framedVideoFileName(const QDateTime& when, const QString& uuid) {
    return QStringLiteral("Framed Video ") + motionDateStamp(when) + QLatin1Char(' ') + uuid.left(8) +
           QStringLiteral(".mp4");
}

QString sceneFileName(const QDateTime& when) {
    return QStringLiteral("Scene ") + motionDateStamp(when) + QStringLiteral(".png");
}
