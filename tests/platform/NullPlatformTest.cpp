// The null platform (CASELUME_PLATFORM=null): every service answers that it is not
// available, in words, instead of failing obscurely.
#include "platform/NullPlatform.h"
#include "platform/Desktop.h"
#include "platform/GlobalHotKey.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowList.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lines written to standard error while it lives.
class StandardErrorLines {
  public:
    // Qt takes a plain function pointer as its message handler, so the lambda can capture nothing
    // and reaches this object through the static lines_. The pointer is set before the handler
    // goes in, because a message may arrive at once. One static pointer means one living instance
    // at a time.
    StandardErrorLines() {
        lines_ = &captured;
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { lines_->append(line); });
    }
    // The earlier handler goes back before lines_ is cleared; in the other order a message in
    // between would be appended through a null pointer.
    ~StandardErrorLines() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    // Holds the text alone, in order of arrival; the message's type and context are dropped.
    QStringList captured;

  private:
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_;
};

// The null platform keeps the user's settings file: here one in a folder of the test's own.
class NullPlatform : public ::testing::Test {
  protected:
    QTemporaryDir configHome;
    // Runs before each test body, so the variable already names the temporary folder when a test
    // makes its Platform.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path())); }
};

TEST_F(NullPlatform, ChosenByTheEnvironment) {
    qputenv("CASELUME_PLATFORM", "null");
    const Platform platform = Platform::fromEnvironment();
    // Unset before the first assertion, since a failed ASSERT returns at once and would leave the
    // variable set for later tests in this process.
    qunsetenv("CASELUME_PLATFORM");
    ASSERT_TRUE(platform.screenGrabber);
    EXPECT_EQ(platform.screenGrabber->grabRegion({0, 0, 10, 10}, QStringLiteral("/tmp/x.png")).message,
              NULL_GRAB_MESSAGE);
}

TEST_F(NullPlatform, ScreenServicesSayTheyAreUnavailable) {
    const Platform platform = Platform::null();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grab.png"));
    // Both grabs run while the list is being built, before the first pass of the loop, and both
    // are given the same path. The one check for a file after the loop therefore covers them both.
    for (const GrabResult& grab : {platform.screenGrabber->grabRegion({0, 0, 10, 10}, path),
                                   platform.screenGrabber->grabWindow(1, path)}) {
        EXPECT_EQ(grab.outcome, GrabResult::Outcome::notStarted);
        EXPECT_EQ(grab.message, NULL_GRAB_MESSAGE);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(platform.screenAccess->isGranted());
    EXPECT_FALSE(platform.windowList->onScreenWindows());
    EXPECT_EQ(platform.hotKey->registerHotKey(), GlobalHotKey::Registration::unavailable);
    EXPECT_FALSE(platform.textRecognizer->recognizeText(QImage(8, 8, QImage::Format_RGB32)));
}

TEST_F(NullPlatform, PanelsAndDesktopSayWhatTheyCannotDo) {
    const Platform platform = Platform::null();
    // Made after the platform, so that it holds only what the calls below write.
    StandardErrorLines standardError;
    EXPECT_TRUE(platform.panels->chooseFiles(QStringLiteral("Import Screenshots"), {}, {}).isEmpty());
    EXPECT_FALSE(platform.panels->chooseFolder(QStringLiteral("Batch Frame Folder"), {}));
    EXPECT_FALSE(platform.panels->chooseSaveFile(QStringLiteral("Save Mockup"), {}, QStringLiteral("a.png")));
    // The only button here has index 0, so -1 cannot be mistaken for it.
    EXPECT_EQ(platform.panels->alert(QStringLiteral("Imported 2"), QStringLiteral("Saved to /x"), {"OK"}),
              -1);
    platform.panels->warning(QStringLiteral("Capture failed"), QStringLiteral("Region: 1,2,3,4"));
    platform.desktop->openUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/Shots")));
    platform.desktop->reveal(QStringLiteral("/tmp/Shots/a.png"));
    // The whole list is compared, so a missing, extra or reordered line fails. A chooser's line is
    // its title and the fixed message, while alert and warning give their own title and text. The
    // folder's URL must come out as the plain path /tmp/Shots, without its file scheme.
    EXPECT_EQ(standardError.captured, (QStringList{
                                          "Import Screenshots: " + NULL_PANELS_MESSAGE,
                                          "Batch Frame Folder: " + NULL_PANELS_MESSAGE,
                                          "Save Mockup: " + NULL_PANELS_MESSAGE,
                                          "Imported 2: Saved to /x",
                                          "Capture failed: Region: 1,2,3,4",
                                          "/tmp/Shots: " + NULL_DESKTOP_MESSAGE,
                                          "/tmp/Shots/a.png: " + NULL_DESKTOP_MESSAGE,
                                      }));
}

} // namespace
