#pragma once
// The controller on a real X server with the real window list and screen access (and, to
// capture, the real capture helper); its settings live in a private folder, its panels are
// scripted and its alerts recorded. For the end-to-end tests under scripts/with-x.
#include "TestSupport.h"
#include "capture/CaptureRoad.h"
#include "capture/ContentFitting.h"
#include "capture/FramingRuns.h"
#include "capture/PreviewSession.h"
#include "capture/ScreenshotWatchControl.h"
#include "core/AppSettings.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeSound.h"
#include "library/CaptureLibrary.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/ScreenRegionGrabber.h"
#include "platform/Settings.h"
#include "platform/TextRecognitionPool.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "shell/StyleControls.h"
#include "tools/backdrop/BackdropColorTools.h"
#include "tools/lastcapture/LastCaptureTools.h"
#include "tools/markup/MarkupEditorController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

class RealRoadFixture : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    std::vector<std::pair<QString, QString>> warnings;
    PanelsScript panels;
    TextRecognitionPool* recognitionPool = nullptr;
    std::unique_ptr<AppDelegate> delegate;

    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    }
    void TearDown() override {
        delegate.reset();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    QString outputFolder() const { return dir.filePath(QStringLiteral("Pictures/Caselume")); }
    QString helper() const { return testsupport::builtProgram(QStringLiteral("caselume-screencapture")); }

    // Waits until the screen shows the frame over `under`, with `under` through the
    // see-through area: the window manager has stacked the frame above it and both are
    // drawn. Points are X pixels here (scale 1).
    bool showsFrameOver(QWidget& under) {
        const QRect area = delegate->frame().phoneScreenAreaInPixels();
        const QPoint through = area.center();
        const QPoint bezel(area.left() - 4, area.center().y());
        const auto ownPixel = [&under](QPoint global) {
            return under.grab(QRect(under.mapFromGlobal(global), QSize(1, 1))).toImage().pixelColor(0, 0);
        };
        const auto screenPixel = [reader = std::make_shared<ScreenRegionReader>()](QPoint global) {
            const std::optional<QImage> read = reader->read(QRect(global, QSize(1, 1)));
            return read ? read->pixelColor(0, 0) : QColor();
        };
        return QTest::qWaitFor([&] {
            return screenPixel(through) == ownPixel(through) && screenPixel(bezel) != ownPixel(bezel);
        });
    }

    // A test's own changes to the platform before the controller is built.
    virtual void preparePlatform(Platform&) {}

    // The machine every road starts from: private settings, the real screen access and
    // window list, scripted panels whose alerts land in `warnings`.
    Platform realPlatform() {
        Platform platform;
        platform.settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
        platform.hotKey = std::make_unique<FakeGlobalHotKey>();
        platform.applicationDirPath = dir.path();
        platform.picturesPath = dir.filePath(QStringLiteral("Pictures"));
        platform.screenAccess = createScreenAccess();
        platform.windowList = createWindowList();
        platform.sound = std::make_unique<FakeSound>();
        panels.whileAlert = [this](const QString& title, const QString& text, const QStringList&) {
            warnings.emplace_back(title, text);
        };
        platform.panels = std::make_unique<FakePanels>(panels);
        return platform;
    }

    // Builds and launches the controller on `platform`, once the test has had its say.
    AppDelegate& launch(Platform platform) {
        preparePlatform(platform);
        delegate = std::make_unique<AppDelegate>(std::move(platform));
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(delegate->frame().window()));
        return *delegate;
    }

    // Launches the controller with the real capture helper, reading text with `recognizer`
    // on a pool of `recognitionThreads` (0: one a core); saves go into outputFolder()
    // without a panel.
    AppDelegate& start(std::unique_ptr<TextRecognizer> recognizer, int recognitionThreads = 0) {
        Platform platform = realPlatform();
        platform.settings->setBoolean(QStringLiteral("askWhereToSave"), false);
        platform.settings->setText(QStringLiteral("lastSaveDirectory"), outputFolder());
        platform.screenGrabber =
            std::make_unique<ToolScreenGrabber>(helper(), ToolScreenGrabber::DEFAULT_TIMEOUT);
        platform.textRecognizer = std::move(recognizer);
        platform.textRecognitionPool =
            std::make_unique<TextRecognitionPool>(*platform.textRecognizer, recognitionThreads);
        recognitionPool = platform.textRecognitionPool.get();
        return launch(std::move(platform));
    }
};
