#include "tools/markup/MarkupModel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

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
    const QString serif = QFontInfo(stampFont(MarkupFont::serif)).family();
    const QString clean = QFontInfo(stampFont(MarkupFont::clean)).family();
    EXPECT_NE(serif, clean);
    if (!QFontDatabase::hasFamily("Georgia")) {
        EXPECT_EQ(serif, "DejaVu Serif");
    }
    EXPECT_TRUE(QFontInfo(stampFont(MarkupFont::bold)).bold());
    EXPECT_FALSE(QFontInfo(stampFont(MarkupFont::clean)).bold());
    EXPECT_TRUE(QFontInfo(stampFont(MarkupFont::mono)).fixedPitch());
}

} // namespace
