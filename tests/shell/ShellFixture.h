#pragma once
// A controller on a temporary settings file with fakes for the hot key, screen access,
// window list, sound and text recognition, started up like the app: menu, hot key,
// frame window. Screen grabs run the program `grabTool` (the real helper's name in an
// empty folder unless a test says otherwise).
#include "capture/CaptureRoad.h"
#include "capture/ContentFitting.h"
#include "capture/FramingRuns.h"
#include "capture/PreviewSession.h"
#include "capture/ScreenshotWatchControl.h"
#include "core/AppSettings.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeFaceDetector.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeScreenAccess.h"
#include "fakes/FakeSound.h"
#include "fakes/FakeTextRecognizer.h"
#include "fakes/FakeWindowList.h"
#include "library/CaptureLibrary.h"
#include "motion/RecordingControls.h"
#include "motion/SceneSnap.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/TextRecognitionPool.h"
#include "shell/AppDelegate.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"
#include "shell/StyleControls.h"
#include "tools/backdrop/BackdropColorTools.h"
#include "tools/markup/MarkupEditorController.h"
#include "tools/lastcapture/LastCaptureTools.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace shellfixture {

// Points XDG_RUNTIME_DIR, and so the private temporary folder, at `path`.
inline QString useRuntimeDir(const QString& path) {
    QDir().mkpath(path);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    return path;
}

} // namespace shellfixture

class ShellFixture : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // The private temporary folder ($XDG_RUNTIME_DIR/caselume) of this test, so start-up
    // and the capture files never touch the user's own.
    QString runtimeDir = shellfixture::useRuntimeDir(dir.filePath(QStringLiteral("runtime")));
    std::unique_ptr<Settings> store =
        std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
    Settings& settings = *store;
    FakeGlobalHotKey* hotKey = nullptr;
    FakeScreenAccess* screenAccess = nullptr;
    FakeWindowList* windowList = nullptr;
    FakeSound* sound = nullptr;
    FakeTextRecognizer* recognizer = nullptr;
    TextRecognitionPool* recognitionPool = nullptr;
    FakeFaceDetector* faceDetector = nullptr;
    QString grabTool;
    std::chrono::milliseconds grabTimeout = ToolScreenGrabber::DEFAULT_TIMEOUT;
    // The warning alerts shown: title and text. `whileWarning` runs while one is open.
    std::vector<std::pair<QString, QString>> warnings;
    std::function<void()> whileWarning;
    // What the panels answer and what the desktop was asked.
    PanelsScript panels;
    DesktopRecord desktop;
    std::unique_ptr<AppDelegate> delegate;

    // Builds the controller over the settings as they stand now.
    AppDelegate& makeDelegate() {
        Platform platform;
        platform.settings = std::move(store);
        auto fake = std::make_unique<FakeGlobalHotKey>();
        hotKey = fake.get();
        platform.hotKey = std::move(fake);
        platform.panels = std::make_unique<FakePanels>(panels);
        platform.desktop = std::make_unique<FakeDesktop>(desktop);
        panels.whileAlert = [this](const QString& title, const QString& text, const QStringList& buttons) {
            if (!buttons.isEmpty()) return;
            warnings.emplace_back(title, text);
            if (whileWarning) whileWarning();
        };
        platform.applicationDirPath = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(platform.applicationDirPath);
        platform.picturesPath = dir.filePath(QStringLiteral("Pictures"));
        platform.screenGrabber = std::make_unique<ToolScreenGrabber>(
            grabTool.isEmpty() ? platform.applicationDirPath + QStringLiteral("/caselume-screencapture")
                               : grabTool,
            grabTimeout);
        screenAccess = own(platform.screenAccess, std::make_unique<FakeScreenAccess>());
        windowList = own(platform.windowList, std::make_unique<FakeWindowList>());
        sound = own(platform.sound, std::make_unique<FakeSound>());
        recognizer = own(platform.textRecognizer, std::make_unique<FakeTextRecognizer>());
        recognitionPool =
            own(platform.textRecognitionPool, std::make_unique<TextRecognitionPool>(*recognizer, 2));
        faceDetector = own(platform.faceDetector, std::make_unique<FakeFaceDetector>());
        preparePlatform(platform);
        delegate = std::make_unique<AppDelegate>(std::move(platform));
        return *delegate;
    }

    // Lets a fixture put more of its own services into the platform.
    virtual void preparePlatform(Platform&) {}

    AppDelegate& start() {
        AppDelegate& app = delegate ? *delegate : makeDelegate();
        app.applicationDidFinishLaunching();
        return app;
    }

    Settings& storedSettings() { return delegate ? delegate->settings() : settings; }

    QString label() const { return delegate->frame().sizeLabel()->text(); }

    // Whether the frame still glides (a rotation or a fit animates it); the animation
    // goes once it ends.
    bool frameGlides() const {
        return !delegate->frame()
                    .window()
                    ->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)
                    .isEmpty();
    }

    // The application menu's item with this title, searched through the submenus.
    QAction* menuItem(const QString& title) const { return find(delegate->applicationMenu(), title); }

  private:
    // Hands `fake` to the platform's `slot` and returns it for the test to steer.
    template <class Layer, class Fake>
    static Fake* own(std::unique_ptr<Layer>& slot, std::unique_ptr<Fake> fake) {
        Fake* raw = fake.get();
        slot = std::move(fake);
        return raw;
    }

    static QAction* find(QMenu* menu, const QString& title) {
        for (QAction* item : menu->actions()) {
            if (item->text() == title) return item;
            if (item->menu())
                if (QAction* inner = find(item->menu(), title)) return inner;
        }
        return nullptr;
    }
};
