/*
 * Maps the editor's choices to titles, colours, fonts and text scales. The title, colour and scale
 * lookups index a fixed table by the enum's raw value, so each table must keep the enum's
 * declaration order and length; nothing checks the index. A stamp's font takes two steps:
 * stampFont picks family and weight, and fontOfPixelSize sets the size for the device drawn on.
 */
#include "tools/markup/MarkupModel.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <array>

QString title(MarkupTool tool) {
    static const std::array<const char*, 5> titles = {"Arrow", "Text", "Blur", "Highlight", "Spotlight"};
    return QString::fromLatin1(titles[size_t(rawValue(tool))]);
}

QString title(MarkupColor color) {
    static const std::array<const char*, 4> titles = {"Red", "Yellow", "Black", "White"};
    return QString::fromLatin1(titles[size_t(rawValue(color))]);
}

RGBColor rgbColor(MarkupColor color) {
    static const std::array<RGBColor, 4> colors = {{
        {0.92, 0.20, 0.16, 1},
        {0.98, 0.80, 0.10, 1},
        {0.05, 0.05, 0.06, 1},
        {0.98, 0.98, 0.99, 1},
    }};
    return colors[size_t(rawValue(color))];
}

QString title(MarkupFont font) {
    static const std::array<const char*, 4> titles = {"Bold", "Clean", "Serif", "Mono"};
    return QString::fromLatin1(titles[size_t(rawValue(font))]);
}

namespace {

// The family fontconfig gives for the generic "serif", so Serif never falls back to
// the sans-serif system font.
QFont systemSerifFont() {
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    // QFontInfo reports the family actually matched, not the one asked for. If that equals the
    // system font's family, the generic name led to no separate serif, and a named family is
    // requested instead.
    const QString resolved = QFontInfo(serif).family();
    if (resolved != QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family())
        return QFont(resolved);
    return QFont(QStringLiteral("DejaVu Serif"));
}

} // namespace

QFont stampFont(MarkupFont font) {
    switch (font) {
    case MarkupFont::bold: {
        QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        bold.setWeight(QFont::Bold);
        return bold;
    }
    case MarkupFont::clean: {
        QFont clean = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        clean.setWeight(QFont::Normal);
        return clean;
    }
    case MarkupFont::serif:
        if (QFontDatabase::hasFamily(QStringLiteral("Georgia"))) return QFont(QStringLiteral("Georgia"));
        return systemSerifFont();
    case MarkupFont::mono: {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setWeight(QFont::Normal);
        return mono;
    }
    }
    return {};
}

QString title(MarkupTextSize size) {
    static const std::array<const char*, 4> titles = {"S", "M", "L", "XL"};
    return QString::fromLatin1(titles[size_t(rawValue(size))]);
}

double scale(MarkupTextSize size) {
    static const std::array<double, 4> scales = {0.6, 1.0, 1.6, 2.4};
    return scales[size_t(rawValue(size))];
}

QFont fontOfPixelSize(QFont font, double pixels, const QPaintDevice* device) {
    // A point is 1/72 inch, so 24 pixels at 96 dpi become 24 * 72 / 96 = 18 points. Without a
    // device, or with one that reports no dpi, 72 makes a point equal a pixel.
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    // Qt accepts only point sizes above zero, so for other values the font keeps the size it came
    // with.
    if (pixels > 0) font.setPointSizeF(pixels * 72.0 / dpi);
    return font;
}
