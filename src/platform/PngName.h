#pragma once
// The names of the PNG files our save panels write.
#include <QString>

// `path` as the name of a PNG file: unchanged when it ends in ".png" (any case), else
// with ".png" appended ("shot.jpg" becomes "shot.jpg.png"), so the name never lies
// about the PNG bytes in it.
inline QString withPngExtension(const QString& path) {
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) return path;
    return path + QStringLiteral(".png");
}
