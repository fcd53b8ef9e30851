/*
 * Checks how a style is written to and read from a settings file, then the lookups and conversions
 * that belong to it. The store tests put single keys or a whole style into a Settings object in a
 * temporary folder and load a StyleConfig from it. Stored values that cannot be used must leave
 * the default in place, so the defaults checked first are what the later tests fall back on. The
 * remaining tests call plain functions and need no store.
 */
#include "style/StyleConfig.h"
#include "platform/Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class StyleStoreTest : public ::testing::Test {
  protected:
    // Declared before the settings because members are built in this order and the settings path
    // comes from the folder. Destruction runs the other way, so the settings are gone before the
    // folder is removed.
    QTemporaryDir dir;
    Settings settings{dir.filePath("Caselume.conf")};
};

// The three colour components may differ by 1e-9, while alpha must agree to within floating-point
// rounding.
void expectColor(const RGBColor& actual, const RGBColor& expected) {
    EXPECT_NEAR(actual.red, expected.red, 1e-9);
    EXPECT_NEAR(actual.green, expected.green, 1e-9);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9);
    EXPECT_DOUBLE_EQ(actual.alpha, expected.alpha);
}

TEST_F(StyleStoreTest, EmptyStoreLoadsDefaults) {
    const StyleConfig style = StyleConfig::load(settings);
    EXPECT_EQ(style.canvas, CanvasSize::auto_);
    EXPECT_EQ(style.backdrop, Backdrop::none);
    EXPECT_EQ(style.finish, FrameFinish::black);
    EXPECT_EQ(style.model, ModelPreset::iphone16);
    EXPECT_FALSE(style.island);
    EXPECT_FALSE(style.roundedBackdrop);
    expectColor(style.customBackdropColor, styleRGB(64, 120, 210));
}

// Each row stores one text under one key. A number outside the range is not clamped: backdrops run
// from 0 to 31, so 32 gives the default none and not the last one, custom.
TEST_F(StyleStoreTest, StoredValuesLoadOrKeepDefault) {
    struct Row {
        const char* name;
        const char* key;
        QString stored;
        std::function<bool(const StyleConfig&)> holds;
    };
    const Row rows[] = {
        {"backdrop above range", "style.backdrop", "32",
         [](auto& s) { return s.backdrop == Backdrop::none; }},
        {"backdrop negative", "style.backdrop", "-1", [](auto& s) { return s.backdrop == Backdrop::none; }},
        {"backdrop in range", "style.backdrop", "31", [](auto& s) { return s.backdrop == Backdrop::custom; }},
        {"model zero", "style.model", "0", [](auto& s) { return s.model == ModelPreset::iphone15; }},
        {"model above range", "style.model", "4", [](auto& s) { return s.model == ModelPreset::iphone16; }},
        {"model not a number", "style.model", "abc",
         [](auto& s) { return s.model == ModelPreset::iphone16; }},
        {"canvas story", "style.canvas", "5", [](auto& s) { return s.canvas == CanvasSize::story; }},
        {"finish none", "style.finish", "4", [](auto& s) { return s.finish == FrameFinish::none; }},
        {"island on", "style.island", "true", [](auto& s) { return s.island; }},
        {"rounded off", "style.roundedBackdrop", "false", [](auto& s) { return !s.roundedBackdrop; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder for each row, so no key stored by an earlier row is still there when the next
        // one loads.
        QTemporaryDir rowDir;
        Settings rowSettings(rowDir.filePath("Caselume.conf"));
        rowSettings.setText(QString::fromLatin1(row.key), row.stored);
        EXPECT_TRUE(row.holds(StyleConfig::load(rowSettings)));
    }
}

// The red key decides whether a custom colour is stored at all. Without it green and blue are
// ignored; with it, a missing green or blue counts as 0.
TEST_F(StyleStoreTest, CustomColourLoadsOnlyWithRedKey) {
    settings.setReal("style.customBackdropGreen", 0.5);
    settings.setReal("style.customBackdropBlue", 0.5);
    expectColor(StyleConfig::load(settings).customBackdropColor, styleRGB(64, 120, 210));

    // Both have to go before red is set, or the colour would load as 1, 0.5, 0.5.
    settings.remove("style.customBackdropGreen");
    settings.remove("style.customBackdropBlue");
    settings.setReal("style.customBackdropRed", 1.0);
    expectColor(StyleConfig::load(settings).customBackdropColor, {1, 0, 0, 1});
}

TEST_F(StyleStoreTest, UnusableCustomComponentsKeepDefaultOrClamp) {
    // Text such as nan or inf can parse as a floating-point number, so it has to be turned down
    // separately. An unusable red drops the whole custom colour, even though green holds a usable
    // 0.5.
    settings.setText("style.customBackdropRed", "nan");
    settings.setReal("style.customBackdropGreen", 0.5);
    expectColor(StyleConfig::load(settings).customBackdropColor, styleRGB(64, 120, 210));

    settings.setText("style.customBackdropRed", "inf");
    expectColor(StyleConfig::load(settings).customBackdropColor, styleRGB(64, 120, 210));

    // Finite values out of range are clamped instead: 1.7 becomes 1 and -0.2 becomes 0. Green is
    // still the 0.5 stored above.
    settings.setReal("style.customBackdropRed", 1.7);
    settings.setReal("style.customBackdropBlue", -0.2);
    expectColor(StyleConfig::load(settings).customBackdropColor, {1, 0.5, 0, 1});
}

TEST_F(StyleStoreTest, SaveThenLoadGivesBackEveryField) {
    // Every field is given a value other than its default, so a field that was not saved or not
    // loaded shows up.
    StyleConfig style;
    style.canvas = CanvasSize::wide;
    style.backdrop = Backdrop::solidPurple;
    style.finish = FrameFinish::titanium;
    style.model = ModelPreset::iphoneAir;
    style.island = true;
    style.roundedBackdrop = true;
    style.customBackdropColor = {0.1, 0.2, 0.3, 0.4};
    style.save(settings);

    // Loaded through a second Settings object on the same path, not through the one that saved.
    const StyleConfig loaded = StyleConfig::load(Settings(settings.path()));
    EXPECT_EQ(loaded.canvas, CanvasSize::wide);
    EXPECT_EQ(loaded.backdrop, Backdrop::solidPurple);
    EXPECT_EQ(loaded.finish, FrameFinish::titanium);
    EXPECT_EQ(loaded.model, ModelPreset::iphoneAir);
    EXPECT_TRUE(loaded.island);
    EXPECT_TRUE(loaded.roundedBackdrop);
    // Alpha is the exception: 0.4 was saved and 1 comes back, as a custom backdrop colour loads
    // opaque.
    expectColor(loaded.customBackdropColor, {0.1, 0.2, 0.3, 1.0});
}

// The sides may come in either order, and sizes that match no model exactly can still be
// recognised by their ratio. 1000 / 2170 is 0.4608, nearer to 1260 / 2736 = 0.4605 than to 1179 /
// 2556 = 0.4613, hence iphoneAir. A square or a side of zero or less gives the fallback.
TEST(DetectModel, WorkedExamples) {
    struct Row {
        int width, height;
        ModelPreset expected;
    };
    const ModelPreset fallback = ModelPreset::iphone17;
    const Row rows[] = {
        {1179, 2556, ModelPreset::iphone15},
        {2556, 1179, ModelPreset::iphone15},
        {1206, 2622, ModelPreset::iphone17},
        {2736, 1260, ModelPreset::iphoneAir},
        {1000, 2170, ModelPreset::iphoneAir},
        {1000, 1000, fallback},
        {0, 2556, fallback},
        {-5, 100, fallback},
        {600, 1300, ModelPreset::iphone15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        EXPECT_EQ(detectModel(row.width, row.height, fallback), row.expected);
    }
    // A recognised size wins over the fallback, whichever model that is.
    EXPECT_EQ(detectModel(1179, 2556, ModelPreset::iphone16), ModelPreset::iphone15);
}

TEST(SRGBHex, RoundsAndClamps) {
    // 0.25 * 255 is 63.75 and 0.5 * 255 is 127.5, which round up to 64 and 128, or 40 and 80 in
    // hex. Cutting off the fraction would give 3F and 7F.
    EXPECT_EQ(sRGBHex({0.25, 0.5, 1.0, 1}), "#4080FF");
    EXPECT_EQ(sRGBHex({1.02, -0.01, 0, 1}), "#FF0000");
    EXPECT_EQ(sRGBHex(styleRGB(64, 120, 210)), "#4078D2");
}

TEST(StyleTables, TitlesAndRatios) {
    EXPECT_EQ(menuTitle(CanvasSize::auto_), "Auto · as framed");
    EXPECT_EQ(menuTitle(CanvasSize::story), "9:16 · Reels / TikTok / Shorts");
    EXPECT_DOUBLE_EQ(*ratio(CanvasSize::wide), 16.0 / 9.0);
    // The automatic canvas has no fixed ratio, so callers must test the optional before using it.
    EXPECT_FALSE(ratio(CanvasSize::auto_).has_value());
    // Raw values 0 to 31; the range rows in the stored values test depend on this count too.
    EXPECT_EQ(allCases<Backdrop>().size(), 32u);
    EXPECT_EQ(title(Backdrop::solidWhite), "White");
    EXPECT_EQ(topColor(Backdrop::solidRed), bottomColor(Backdrop::solidRed));
    EXPECT_EQ(title(FrameFinish::none), "No phone");
    EXPECT_EQ(bezelColor(FrameFinish::none), bezelColor(FrameFinish::black));
    EXPECT_DOUBLE_EQ(portraitRatio(ModelPreset::iphone17), 1206.0 / 2622.0);
    // The last finish, none, has raw value 4, so 5 is the first number without a case.
    EXPECT_FALSE(fromRawValue<FrameFinish>(5).has_value());
}

} // namespace
