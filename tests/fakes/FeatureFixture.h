#pragma once
// What a feature's tests build the feature with: the shared FeatureContext over fakes.
// The settings live in a temporary folder, the panels answer from a script, alerts and
// the desktop's services are recorded, the frame window is a FakeFrameWindow, the style
// controls only keep the style they are handed, and the capture records and text index
// are real ones in the temporary folder. Start-up of the whole application is not
// involved: the test makes the feature it tests with context().
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/KeyLatch.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "core/ScreenActivity.h"
#include "core/StyleControl.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeFaceDetector.h"
#include "fakes/FakeFrameWindow.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeScreenAccess.h"
#include "fakes/FakeSound.h"
#include "fakes/FakeTextRecognizer.h"
#include "fakes/FakeWindowList.h"
#include "library/TextSearch.h"
#include "platform/Platform.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/SqliteTextIndex.h"
#include "platform/TextRecognitionPool.h"
#include "style/StyleConfig.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Style controls that keep the style they are handed and count what they were asked.
class FakeStyleControl : public StyleControl {
  public:
    explicit FakeStyleControl(StyleConfig& style)
        : style_(style) {}
    void changeStyle(const StyleConfig& style) override {
        style_ = style;
        ++changes;
        if (log) *log << QStringLiteral("style");
    }
    void attachStylePopups(const StylePopups& popups) override { attached.push_back(popups); }
    void showStyleIn(const StylePopups& popups) override { shown.push_back(popups); }

    int changes = 0;
    // When set, each change is also written there as "style": a test can then see it in
    // order among the frame window's events.
    QStringList* log = nullptr;
    std::vector<StylePopups> attached;
    std::vector<StylePopups> shown;

  private:
    StyleConfig& style_;
};

// The menu's keys: records the windows given them.
class FakeMenuKeys : public MenuKeys {
  public:
    void installMenuKeys(QWidget* window) override { windows.push_back(window); }
    std::vector<QWidget*> windows;
};

class FeatureFixture : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // The private temporary folder ($XDG_RUNTIME_DIR/caselume) of this test.
    QString runtimeDir = useRuntimeDir(dir.filePath(QStringLiteral("runtime")));
    // What the panels answer and what the desktop was asked.
    PanelsScript panels;
    DesktopRecord desktop;
    // The warning alerts shown (title and text); `whileWarning` runs while one is up.
    std::vector<std::pair<QString, QString>> warnings;
    std::function<void()> whileWarning;
    // The capture helper the screen grabs run; the real one's name in an empty folder
    // unless the test says otherwise before context().
    QString grabTool;
    std::chrono::milliseconds grabTimeout = ToolScreenGrabber::DEFAULT_TIMEOUT;

    // The platform, fakes in every slot; a test may replace a slot before context().
    Platform platform = makePlatform();
    Settings& settings = *platform.settings;
    FakeGlobalHotKey* hotKey = owned<FakeGlobalHotKey>(platform.hotKey);
    FakeScreenAccess* screenAccess = owned<FakeScreenAccess>(platform.screenAccess);
    FakeWindowList* windowList = owned<FakeWindowList>(platform.windowList);
    FakeSound* sound = owned<FakeSound>(platform.sound);
    FakeTextRecognizer* recognizer = owned<FakeTextRecognizer>(platform.textRecognizer);
    TextRecognitionPool* recognitionPool = ownedPool();
    FakeFaceDetector* faceDetector = owned<FakeFaceDetector>(platform.faceDetector);

    StyleConfig style;
    FakeStyleControl styleControl{style};
    FakeMenuKeys menuKeys;
    FakeFrameWindow frame;
    // What the last capture's source is held by (the preview's, in the application).
    std::function<std::optional<QString>()> sourceInUse;
    LastCapture lastCapture{[this] { return sourceInUse ? sourceInUse() : std::nullopt; }};
    SqliteTextIndex textIndex{dir.filePath(QStringLiteral("Caselume.sqlite")), foldedForSearch};
    // What the records' background answers are delivered through: none arrives without it.
    QObject recordsOwner;
    CaptureRecords captureRecords{settings, textIndex, recognitionPool, &recordsOwner};
    BackgroundPools pools{recognitionPool};
    ScreenActivity activity;
    KeyLatch keyLatch;

    // The context the feature under test is built with.
    FeatureContext& context() {
        if (!context_) {
            if (!platform.screenGrabber)
                platform.screenGrabber = std::make_unique<ToolScreenGrabber>(
                    grabTool.isEmpty()
                        ? platform.applicationDirPath + QStringLiteral("/caselume-screencapture")
                        : grabTool,
                    grabTimeout);
            context_.emplace(FeatureContext{platform, settings, style, styleControl, menuKeys, lastCapture,
                                            captureRecords, pools, frame, activity, keyLatch});
        }
        return *context_;
    }

    // The bar's status line: the frame's last flash.
    QString label() const { return frame.label(); }

  private:
    static QString useRuntimeDir(const QString& path) {
        QDir().mkpath(path);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
        return path;
    }

    Platform makePlatform() {
        Platform made;
        made.settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
        made.panels = std::make_unique<FakePanels>(panels);
        made.desktop = std::make_unique<FakeDesktop>(desktop);
        panels.whileAlert = [this](const QString& title, const QString& text, const QStringList& buttons) {
            if (!buttons.isEmpty()) return;
            warnings.emplace_back(title, text);
            if (whileWarning) whileWarning();
        };
        made.applicationDirPath = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(made.applicationDirPath);
        made.picturesPath = dir.filePath(QStringLiteral("Pictures"));
        return made;
    }

    template <class Fake, class Layer> static Fake* owned(std::unique_ptr<Layer>& slot) {
        auto fake = std::make_unique<Fake>();
        Fake* raw = fake.get();
        slot = std::move(fake);
        return raw;
    }

    TextRecognitionPool* ownedPool() {
        platform.textRecognitionPool = std::make_unique<TextRecognitionPool>(*recognizer, 2);
        return platform.textRecognitionPool.get();
    }

    std::optional<FeatureContext> context_;
};
