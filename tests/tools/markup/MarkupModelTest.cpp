#include "tools/markup/MarkupModel.h"

#include "TestFonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Ink width of a small l drawn large, at its middle row and at its widest row: a serif
// face widens at the foot and the top, a sans-serif one is a plain bar.
std::pair<int, int> stemAndWidestRow(const QFont& family) {
    QFont font(family);
    font.setPixelSize(160);
    QImage image(200, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("l"));
    painter.end();
    auto inkWidth = [&](int y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (left < 0) left = x;
                right = x;
            }
        return left < 0 ? 0 : right - left + 1;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (inkWidth(y) > 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    int widest = 0;
    for (int y = top; y <= bottom; ++y)
        widest = std::max(widest, inkWidth(y));
    return {inkWidth((top + bottom) / 2), widest};
}

// How far a run of each of a narrow, a wide and a punctuation letter advances, as laid
// out for drawing (fallback faces included). fontconfig's spacing flag, which
// QFontInfo::fixedPitch reports, is missing on some faces whose letters are all one
// width, so the advances are measured instead.
QList<qreal> runAdvances(QFont font) {
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    QList<qreal> advances;
    for (const char* run : {"iiiiiiiiii", "WWWWWWWWWW", "mmmmmmmmmm", "..........", "0000000000"})
        advances << metrics.horizontalAdvance(QString::fromLatin1(run));
    return advances;
}

bool allOneWidth(const QList<qreal>& advances) {
    const auto [narrowest, widest] = std::minmax_element(advances.begin(), advances.end());
    return *widest - *narrowest < 1;
}

// A sans-serif, a serif and a fixed-pitch face, loaded from their files. A desktop may
// lack a serif or a fixed-pitch face, or fontconfig may give one face for every generic
// family; the stamps' checks ask that the app picks a face of each kind where one exists.
void haveAFaceOfEveryKind() {
    for (const QString& file : {testfonts::DEJAVU_SANS, testfonts::DEJAVU_SERIF, testfonts::DEJAVU_SANS_MONO})
        testfonts::familyOf(file);
}

TEST(MarkupModel, CasesTitlesAndRawValues) {
    QStringList tools, colors, fonts, sizes;
    for (MarkupTool tool : allCases<MarkupTool>())
        tools << QString::number(rawValue(tool)) + title(tool);
    for (MarkupColor color : allCases<MarkupColor>())
        colors << QString::number(rawValue(color)) + title(color);
    for (MarkupFont font : allCases<MarkupFont>())
        fonts << QString::number(rawValue(font)) + title(font);
    for (MarkupTextSize size : allCases<MarkupTextSize>())
        sizes << QString::number(rawValue(size)) + title(size);
    EXPECT_EQ(tools, QStringList({"0Arrow", "1Text", "2Blur", "3Highlight", "4Spotlight"}));
    EXPECT_EQ(colors, QStringList({"0Red", "1Yellow", "2Black", "3White"}));
    EXPECT_EQ(fonts, QStringList({"0Bold", "1Clean", "2Serif", "3Mono"}));
    EXPECT_EQ(sizes, QStringList({"0S", "1M", "2L", "3XL"}));

    EXPECT_EQ(fromRawValue<MarkupTool>(4), MarkupTool::spotlight);
    EXPECT_FALSE(fromRawValue<MarkupTool>(5));
    EXPECT_FALSE(fromRawValue<MarkupColor>(-1));
    EXPECT_FALSE(fromRawValue<MarkupTextSize>(4));

    EXPECT_EQ(rgbColor(MarkupColor::red), (RGBColor{0.92, 0.20, 0.16, 1}));
    EXPECT_EQ(rgbColor(MarkupColor::yellow), (RGBColor{0.98, 0.80, 0.10, 1}));
    EXPECT_EQ(rgbColor(MarkupColor::black), (RGBColor{0.05, 0.05, 0.06, 1}));
    EXPECT_EQ(rgbColor(MarkupColor::white), (RGBColor{0.98, 0.98, 0.99, 1}));
    EXPECT_EQ(scale(MarkupTextSize::small), 0.6);
    EXPECT_EQ(scale(MarkupTextSize::medium), 1.0);
    EXPECT_EQ(scale(MarkupTextSize::large), 1.6);
    EXPECT_EQ(scale(MarkupTextSize::huge), 2.4);
}

TEST(MarkupModel, SerifNeverLooksLikeClean) {
    haveAFaceOfEveryKind();
    const QString serif = QFontInfo(stampFont(MarkupFont::serif)).family();
    const QString clean = QFontInfo(stampFont(MarkupFont::clean)).family();
    EXPECT_NE(serif, clean);
    // Whatever serif family the desktop has besides, the stamp's letters carry serifs.
    const auto [stem, widest] = stemAndWidestRow(stampFont(MarkupFont::serif));
    EXPECT_GT(widest, 2 * stem) << serif.toStdString();
    const auto [cleanStem, cleanWidest] = stemAndWidestRow(stampFont(MarkupFont::clean));
    EXPECT_LT(cleanWidest, 2 * cleanStem) << clean.toStdString();
    EXPECT_TRUE(QFontInfo(stampFont(MarkupFont::bold)).bold());
    EXPECT_FALSE(QFontInfo(stampFont(MarkupFont::clean)).bold());
}

TEST(MarkupModel, MonoStampGivesEveryLetterOneWidth) {
    haveAFaceOfEveryKind();
    const QList<qreal> mono = runAdvances(stampFont(MarkupFont::mono));
    EXPECT_TRUE(allOneWidth(mono)) << QFontInfo(stampFont(MarkupFont::mono)).family().toStdString() << " "
                                   << QDebug::toString(mono).toStdString();
    EXPECT_FALSE(allOneWidth(runAdvances(stampFont(MarkupFont::clean))));
    EXPECT_FALSE(QFontInfo(stampFont(MarkupFont::mono)).bold());
}

} // namespace
