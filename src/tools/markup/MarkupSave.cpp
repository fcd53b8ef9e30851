/*
 * Derives the edited copy's path from the picture's and words the editor's save messages, without
 * touching the disk.
 */
#include "tools/markup/MarkupSave.h"

#include <QDir>
#include <QFileInfo>

QString editedPath(const QString& picturePath) {
    const QFileInfo picture(picturePath);
    QString stem = picture.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    // A name without a dot gives -1 and stays whole; ".shot" gives 0 and becomes
    // ".shot-edited.png".
    if (dot > 0) stem.truncate(dot);
    return picture.dir().filePath(stem + QStringLiteral("-edited.png"));
}

QString editedSavedMessage(bool copied) {
    return copied ? QStringLiteral("Edited copy saved & copied ✓") : QStringLiteral("Edited copy saved ✓");
}

QString saveFailedText(const QString& path) {
    return QStringLiteral("The flattened PNG could not be written to ") + path + QLatin1Char('.');
}
