#include "tools/backdrop/BackdropColorTools.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BackdropColorToolsTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::vector<QString> flashes;
    std::vector<RGBColor> backdrops;
    int framesBroughtForward = 0;
    BackdropColorTools tools{{
        [this](const QString& m) { flashes.push_back(m); },
        [this](const RGBColor& c) { backdrops.push_back(c); },
        [this] { ++framesBroughtForward; },
        {},
    }};

    QString image(const QString& name, QColor fill) {
        QImage picture(120, 90, QImage::Format_ARGB32);
        picture.fill(fill);
        EXPECT_TRUE(picture.save(dir.filePath(name)));
        return dir.filePath(name);
    }
};

TEST_F(BackdropColorToolsTest, AutoBackdropFromTheLastCapture) {
    tools.autoBackdropFromLastCapture(image("white.png", Qt::white));
    ASSERT_EQ(backdrops.size(), 1u);
    EXPECT_NEAR(backdrops[0].red, 0.32, 1e-6);
    EXPECT_EQ(backdrops[0].alpha, 1);
    EXPECT_EQ(flashes, std::vector<QString>{"Auto backdrop #515151"});

    flashes.clear();
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    tools.autoBackdropFromLastCapture(std::nullopt);
    tools.autoBackdropFromLastCapture(dir.filePath("gone.png"));
    tools.autoBackdropFromLastCapture(dir.filePath("notes.png"));
    tools.autoBackdropFromLastCapture(image("clear.png", Qt::transparent));
    EXPECT_EQ(flashes, (std::vector<QString>{"Nothing to sample yet — save a capture first",
                                              "Nothing to sample yet — save a capture first",
                                              "Nothing to sample yet — save a capture first",
                                              "Could not sample that capture"}));
    EXPECT_EQ(backdrops.size(), 1u);
}

TEST_F(BackdropColorToolsTest, APickedColourBecomesTheOpaqueBackdrop) {
    tools.colorSamplerFinished(std::nullopt);
    EXPECT_EQ(flashes, std::vector<QString>{"Color pick cancelled"});
    EXPECT_TRUE(backdrops.empty());
    EXPECT_EQ(framesBroughtForward, 0);

    flashes.clear();
    tools.colorSamplerFinished(RGBColor{0.5, 0.25, 1, 0.4});
    ASSERT_EQ(backdrops.size(), 1u);
    EXPECT_EQ(backdrops[0], (RGBColor{0.5, 0.25, 1, 1}));
    EXPECT_EQ(framesBroughtForward, 1);
    EXPECT_EQ(flashes, std::vector<QString>{"Backdrop #8040FF"});
}

} // namespace
