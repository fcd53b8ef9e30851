/*
 * Runs the backdrop tools over the fixture's fakes and reads the outcome from the style, the count
 * of style changes and the flashed messages. A colour arrives either from the last capture's file
 * or from the finished sampler; success sets an opaque custom backdrop, while failure or
 * cancelling leaves the style alone and only flashes a message.
 */
#include "tools/backdrop/BackdropColorTools.h"

#include "fakes/FeatureFixture.h"
#include "tools/backdrop/AutoBackdrop.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class BackdropColorToolsTest : public FeatureFixture {
  protected:
    BackdropColorTools tools{context()};

    // Saves a picture of one colour, so that wherever the samples fall the average is the fill.
    // ARGB32 and PNG both keep alpha, which lets a transparent fill reach the sampler as
    // transparent.
    QString image(const QString& name, QColor fill) {
        QImage picture(120, 90, QImage::Format_ARGB32);
        picture.fill(fill);
        EXPECT_TRUE(picture.save(dir.filePath(name)));
        return dir.filePath(name);
    }

    void autoBackdropFrom(const std::optional<QString>& capture) {
        lastCapture.lastOutputURL = capture;
        tools.autoBackdropFromLastCapture();
    }
};

TEST_F(BackdropColorToolsTest, AutoBackdropFromTheLastCapture) {
    autoBackdropFrom(image("white.png", Qt::white));
    ASSERT_EQ(styleControl.changes, 1);
    EXPECT_EQ(style.backdrop, Backdrop::custom);
    EXPECT_NEAR(style.customBackdropColor.red, 0.32, 1e-6);
    EXPECT_EQ(style.customBackdropColor.alpha, 1);
    EXPECT_EQ(frame.flashes, QStringList{"Auto backdrop #515151"});

    frame.flashes.clear();
    // The file exists and has a picture's name, but its text cannot be decoded. It gets the same
    // message as no capture and a missing file, while the readable but fully transparent picture
    // gets a different one.
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    autoBackdropFrom(std::nullopt);
    autoBackdropFrom(dir.filePath("gone.png"));
    autoBackdropFrom(dir.filePath("notes.png"));
    autoBackdropFrom(image("clear.png", Qt::transparent));
    EXPECT_EQ(frame.flashes, (QStringList{"Nothing to sample yet — save a capture first",
                                          "Nothing to sample yet — save a capture first",
                                          "Nothing to sample yet — save a capture first",
                                          "Could not sample that capture"}));
    // The count is still the 1 from the white capture, so none of the four failures touched the
    // style.
    EXPECT_EQ(styleControl.changes, 1);
}

TEST_F(BackdropColorToolsTest, APickedColourBecomesTheOpaqueBackdrop) {
    tools.colorSamplerFinished(std::nullopt);
    EXPECT_EQ(frame.flashes, QStringList{"Color pick cancelled"});
    EXPECT_EQ(styleControl.changes, 0);
    EXPECT_EQ(frame.broughtToFront, 0);

    // The events list records window raising and flashes together, which is how their order is
    // checked; the cancelled pick's flash has to be cleared first.
    frame.events.clear();
    // The picked alpha of 0.4 is replaced by 1. The report rounds: 127.5 becomes 128 or 0x80, and
    // 63.75 becomes 64 or 0x40.
    tools.colorSamplerFinished(RGBColor{0.5, 0.25, 1, 0.4});
    ASSERT_EQ(styleControl.changes, 1);
    EXPECT_EQ(style.backdrop, Backdrop::custom);
    EXPECT_EQ(style.customBackdropColor, (RGBColor{0.5, 0.25, 1, 1}));
    EXPECT_EQ(frame.events, (QStringList{"front", "flash:Backdrop #8040FF"}));
}

// The rows as the menu runs them: with no last capture, Auto Backdrop says so; Pick Color
// shows the sampler.
TEST_F(BackdropColorToolsTest, TheRowsReachTheTools) {
    CommandTable table;
    tools.registerCommands(table);
    const MenuCommand* autoBackdrop = table.command(MenuRow::autoBackdropFromLastCapture);
    const MenuCommand* pick = table.command(MenuRow::pickColorFromScreen);
    ASSERT_TRUE(autoBackdrop && autoBackdrop->handler && pick && pick->handler);
    autoBackdrop->handler(nullptr);
    EXPECT_EQ(label(), NOTHING_TO_SAMPLE_MESSAGE);

    pick->handler(nullptr);
    // The sampler exists from the pick until it finishes, and a cancelled finish must release it
    // too.
    ASSERT_TRUE(tools.colorSampler());
    tools.colorSamplerFinished(std::nullopt);
    EXPECT_FALSE(tools.colorSampler());
}

} // namespace
