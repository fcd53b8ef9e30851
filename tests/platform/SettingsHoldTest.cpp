// Writes held while a large value leaves the settings file: read back as written, kept
// off the file until the last release, then written in their order, none lost.
#include "platform/Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SettingsHold : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath("Caselume.conf");

    std::unique_ptr<QSettings> onDisk() const {
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
};

TEST_F(SettingsHold, HeldWritesReadBackAndReachTheFileAtTheLastRelease) {
    Settings settings(path);
    settings.setText("ocrTextIndex", "{\"/a.png\":\"Alpha\"}");
    settings.setText("lastSaveDirectory", "/old");

    settings.holdWrites();
    settings.holdWrites(); // a second start's move over the same settings
    settings.setBoolean("askWhereToSave", false);
    settings.remove("lastSaveDirectory");
    settings.setInteger("count", 1);
    settings.setInteger("count", 2);
    EXPECT_EQ(settings.boolean("askWhereToSave"), false);
    EXPECT_FALSE(settings.contains("lastSaveDirectory"));
    EXPECT_EQ(settings.integer("count"), 2);
    EXPECT_FALSE(onDisk()->contains("askWhereToSave"));
    EXPECT_EQ(onDisk()->value("lastSaveDirectory").toString(), "/old");

    // The first release takes the leaving value out; the other hold keeps the writes.
    settings.releaseWrites("ocrTextIndex");
    EXPECT_FALSE(onDisk()->contains("ocrTextIndex"));
    EXPECT_FALSE(settings.contains("ocrTextIndex"));
    EXPECT_FALSE(onDisk()->contains("askWhereToSave"));

    settings.releaseWrites();
    EXPECT_EQ(onDisk()->value("askWhereToSave").toString(), "false");
    EXPECT_FALSE(onDisk()->contains("lastSaveDirectory"));
    EXPECT_EQ(onDisk()->value("count").toString(), "2");

    // Straight to the file again.
    settings.setText("lastSaveDirectory", "/new");
    EXPECT_EQ(onDisk()->value("lastSaveDirectory").toString(), "/new");
}

TEST_F(SettingsHold, WritesStillHeldWhenTheStoreGoesAreWritten) {
    {
        Settings settings(path);
        settings.setText("ocrTextIndex", "{}");
        settings.holdWrites();
        settings.setBoolean("autoCopyCaptures", false);
    }
    EXPECT_EQ(onDisk()->value("autoCopyCaptures").toString(), "false");
    EXPECT_TRUE(onDisk()->contains("ocrTextIndex")) << "a value that never left stays";
}

} // namespace
