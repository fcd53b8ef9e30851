#include "tools/markup/MarkupSave.h"

#include "tools/markup/MarkupDrawing.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

QString editedPath(const QString& picturePath) {
    const QFileInfo picture(picturePath);
    QString stem = picture.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) stem.truncate(dot);
    return picture.dir().filePath(stem + QStringLiteral("-edited.png"));
}

QImage flattenMarkup(const QImage& picture, const std::vector<MarkupShape>& shapes) {
    QImage flat = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (flat.isNull()) return {};
    flat.detach();
    QPainter painter(&flat);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawMarkupShapes(painter, shapes, QSizeF(picture.size()), &picture, &flat);
    return flat;
}

QString editedSavedMessage(bool copied) {
    return copied ? QStringLiteral("Edited copy saved & copied ✓") : QStringLiteral("Edited copy saved ✓");
}

QString saveFailedText(const QString& path) {
    return QStringLiteral("The flattened PNG could not be written to ") + path + QLatin1Char('.');
}
