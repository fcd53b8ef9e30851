/*
 * Builds a Platform whose desktop services do no work and, where a call has a result, return at
 * once a value for nothing done: an empty list, nullopt, false, -1 or notStarted. The classes hold
 * no state, so their calls need no order. Panels and the desktop also print a line through say().
 * Platform::null() joins them with a Settings object, standard paths and the memory release
 * function.
 */
#include "platform/NullPlatform.h"
#include "platform/Desktop.h"
#include "platform/FaceDetector.h"
#include "platform/GlobalHotKey.h"
#include "platform/Memory.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/SqliteTextIndex.h"
#include "platform/TextRecognitionPool.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStandardPaths>

namespace {

// Messages go to standard error, the one place left to say them.
void say(const QString& line) {
    qWarning().noquote() << line;
}

class NullPanels : public Panels {
  public:
    QStringList chooseFiles(const QString& title, const QString&, const QString&) override {
        say(title + QStringLiteral(": ") + NULL_PANELS_MESSAGE);
        // Nothing chosen is an empty list here; the single-choice panels below return nullopt,
        // which a caller can tell from an empty path.
        return {};
    }
    std::optional<QString> chooseFile(const QString& title, const QString&, const QString&) override {
        say(title + QStringLiteral(": ") + NULL_PANELS_MESSAGE);
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString& title, const QString&) override {
        say(title + QStringLiteral(": ") + NULL_PANELS_MESSAGE);
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const QString& title, const QString&, const QString&) override {
        say(title + QStringLiteral(": ") + NULL_PANELS_MESSAGE);
        return std::nullopt;
    }
    std::optional<QString> chooseNewFolder(const QString& title, const QString&, const QString&) override {
        say(title + QStringLiteral(": ") + NULL_PANELS_MESSAGE);
        return std::nullopt;
    }
    int alert(const QString& title, const QString& text, const QStringList&) override {
        // Prints the caller's own text, not NULL_PANELS_MESSAGE, so what the alert had to tell is
        // not lost. The -1 is no valid position in a string list, which counts from 0.
        say(title + QStringLiteral(": ") + text);
        return -1;
    }
    void warning(const QString& title, const QString& text) override {
        say(title + QStringLiteral(": ") + text);
    }
};

class NullDesktop : public Desktop {
  public:
    bool openUrl(const QUrl& url) override {
        // PreferLocalFile prints the URL of a local file as a plain path, such as /tmp/a.png;
        // others keep their URL form, less any password.
        say(url.toDisplayString(QUrl::PreferLocalFile) + QStringLiteral(": ") + NULL_DESKTOP_MESSAGE);
        return false;
    }
    void reveal(const QString& path, std::function<void()> openFailed) override {
        say(path + QStringLiteral(": ") + NULL_DESKTOP_MESSAGE);
        // Runs before reveal() returns, so the caller must be ready for it during the call. The
        // test is needed because calling an empty std::function throws.
        if (openFailed) openFailed();
    }
    // A window-manager hint: without one the window simply stays on its desktop.
    void joinAllDesktops(QWidget*) override {}
};

class NullHotKey : public GlobalHotKey {
  public:
    Registration registerHotKey() override { return Registration::unavailable; }
    void unregisterHotKey() override {}
    bool isRegistered() const override { return false; }
};

class NullScreenGrabber : public ScreenGrabber {
  public:
    GrabResult grabRegion(const QRect&, const QString&) override {
        // The arguments are ignored and no file is written; the message travels in the result and
        // is not printed here.
        return {GrabResult::Outcome::notStarted, NULL_GRAB_MESSAGE};
    }
    GrabResult grabWindow(quint32, const QString&) override {
        return {GrabResult::Outcome::notStarted, NULL_GRAB_MESSAGE};
    }
};

class NullScreenAccess : public ScreenAccess {
  public:
    // request() leaves this false, so a caller that asks and then polls must not wait for it to
    // turn true.
    bool isGranted() const override { return false; }
    void request() override {}
};

class NullWindowList : public WindowList {
  public:
    // Nullopt says the windows are unknown; an empty vector would claim that there are none.
    std::optional<std::vector<WindowInfo>> onScreenWindows(bool) const override { return std::nullopt; }
};

class NullSound : public Sound {
  public:
    void play(const QString&) override {}
};

// A recogniser that cannot run: the text index is left alone.
class NullTextRecognizer : public TextRecognizer {
  public:
    std::optional<RecognizedText> recognizeText(const QImage&, const RecognitionSettings&) const override {
        return std::nullopt;
    }
};

// A detector that cannot run: face blur says so.
class NullFaceDetector : public FaceDetector {
  public:
    std::optional<std::vector<QRect>> detectFaces(const QImage&) const override { return std::nullopt; }
};

} // namespace

Platform Platform::null() {
    Platform platform;
    platform.settings = std::make_unique<Settings>();
    platform.hotKey = std::make_unique<NullHotKey>();
    platform.panels = std::make_unique<NullPanels>();
    platform.desktop = std::make_unique<NullDesktop>();
    platform.applicationDirPath = QCoreApplication::applicationDirPath();
    platform.picturesPath = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    platform.textIndexPath = SqliteTextIndex::standardPath();
    // The :: is needed: inside this member function the bare name would find Platform's own
    // member.
    platform.releaseFreedMemory = ::releaseFreedMemory;
    platform.screenGrabber = std::make_unique<NullScreenGrabber>();
    platform.screenAccess = std::make_unique<NullScreenAccess>();
    platform.windowList = std::make_unique<NullWindowList>();
    platform.sound = std::make_unique<NullSound>();
    platform.textRecognizer = std::make_unique<NullTextRecognizer>();
    // Dereferences textRecognizer, so that must be set first. The recogniser sits on the heap and
    // keeps its address when the Platform passes to the caller.
    platform.textRecognitionPool = std::make_unique<TextRecognitionPool>(*platform.textRecognizer, 1);
    platform.faceDetector = std::make_unique<NullFaceDetector>();
    return platform;
}
