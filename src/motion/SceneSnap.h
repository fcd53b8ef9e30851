#pragma once
// Scene Snap: while on, the screen area under the phone is grabbed once a second and a
// framed "Scene <stamp>.png" is saved in the default output folder whenever it changed
// markedly. Main thread only.
#include "motion/MotionClock.h"
#include "motion/SceneSignature.h"
#include "platform/ScreenRegionGrabber.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class CommandTable;
class QAction;
struct FeatureContext;

// Scene Snap's grabs of the area under the phone, read in process; the grabber stays open
// while the area stays where it is. Main thread.
class SceneGrabber {
  public:
    virtual ~SceneGrabber() = default;
    // A copy of the pixels of `pixels` (X pixels of the root window) now; none when they
    // cannot be read.
    virtual std::optional<QImage> grab(const QRect& pixels) { return reader_.read(pixels); }

  private:
    ScreenRegionReader reader_;
};

// Where a grab is written before it is framed. Main thread.
class ScratchFiles {
  public:
    virtual ~ScratchFiles() = default;

    // Fresh files in the private temporary folder.
    static ScratchFiles& privateFolder();

    // A fresh path "<folder>/<prefix><UUID>.png"; none without a folder.
    virtual std::optional<QString> freshPath(const QString& prefix);
};

class SceneSnap : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds POLL_INTERVAL{1000};

    // `grabber` reads the screen (none: grabs of the X screen made here); `clock` spaces
    // the saves and names them; `scratch` holds each grab while it is framed.
    explicit SceneSnap(FeatureContext& context, SceneGrabber* grabber = nullptr,
                       MotionClock& clock = MotionClock::system(),
                       ScratchFiles& scratch = ScratchFiles::privateFolder(), QObject* parent = nullptr);

    // "Scene Snap", kept to carry the check mark.
    void registerCommands(CommandTable& table);

    // The "Scene Snap" command: on when off, off (with the count) when on.
    void toggleSceneSnap();
    // One poll of the watch; the timer calls it every second. A poll while one of our own
    // pop-ups stands over the area (or has just left it) grabs nothing and changes nothing.
    void pollSceneSnap();

    bool isActive() const { return active_; }
    int count() const { return count_; }

  private:
    void stop();
    void setChecked(bool on);
    void saveSceneSnap(const QImage& image);

    FeatureContext& context_;
    std::unique_ptr<SceneGrabber> ownGrabber_;
    SceneGrabber& grabber_;
    MotionClock& clock_;
    ScratchFiles& scratch_;
    QTimer timer_;
    bool active_ = false;
    int count_ = 0;
    SceneSnapWatch watch_;
    QAction* sceneSnapMenuItem_ = nullptr; // owned by the menu, which outlives this object
};
