#pragma once
// Faces for the tests that draw text: read from font files of the packages in
// scripts/deps.txt, never left to fontconfig, whose default faces differ from one
// desktop to the next (and whose "DejaVu Sans" may be any sans-serif face).
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testfonts {

// fonts-dejavu-core
inline const QString DEJAVU_SANS = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const QString DEJAVU_SANS_BOLD =
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
inline const QString DEJAVU_SERIF = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
inline const QString DEJAVU_SANS_MONO = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");

// The family Qt knows the face in the font file `path` by, the file loaded into the
// application once. A file that cannot be loaded fails the test.
inline QString familyOf(const QString& path) {
    static QHash<QString, QString> families;
    if (const auto known = families.constFind(path); known != families.constEnd()) return *known;
    const int id = QFontDatabase::addApplicationFont(path);
    const QString family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
    if (family.isEmpty()) ADD_FAILURE() << "the font file " << path.toStdString() << " cannot be loaded";
    families.insert(path, family);
    return family;
}

// The face in `path` at `pixelSize` pixels; bold for a bold face's file.
inline QFont fromFile(const QString& path, int pixelSize) {
    QFont font(familyOf(path));
    font.setPixelSize(pixelSize);
    if (path == DEJAVU_SANS_BOLD) font.setBold(true);
    return font;
}

} // namespace testfonts
