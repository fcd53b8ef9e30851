#pragma once
// Scene Snap: while on, the screen area under the phone is grabbed once a second and a
// framed "Scene <stamp>.png" is saved in the default output folder whenever it changed
// markedly. Main thread only.
#include "motion/SceneSignature.h"
#include "style/StyleConfig.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class CommandTable;
class QAction;
struct FeatureContext;

// What Scene Snap needs of the rest of the application.
struct SceneSnapDependencies {
    std::function<void(const QString& message)> flash;
    // Whether the screen can be read, asked when a watch is switched on: when not, it
    // has told the user itself. Unset: it can.
    std::function<bool()> screenAccessGranted;
    // The phone's screen area in X pixels of the root window; none without a frame window.
    std::function<std::optional<QRect>()> sceneArea;
    // The pixels of an area now (in process); none when they cannot be read.
    std::function<std::optional<QImage>(const QRect& pixels)> grabRegion;
    // True while the markup editor or the capture preview is open: polls wait.
    std::function<bool()> pollsPaused;
    // The default output folder (not necessarily existing yet).
    std::function<QString()> outputFolder;
    // A copy of the live style.
    std::function<StyleConfig()> style;
    // Keeps a copy of a raw grab as the last capture's source.
    std::function<void(const QString& path)> retainRawSource;
    std::function<void(const QString& path)> setLastOutput;
    std::function<void(const QString& path)> recordHistory;
    // On while watching: the frame window's screen area becomes a plain rectangular hole
    // and the island is not drawn, so nothing of ours is in a grab.
    std::function<void(bool watching)> setPlainScreenArea;
    // Besides the registered menu item's: any other check mark; may be empty.
    std::function<void(bool on)> setChecked;
    // A fresh path "<private temporary folder>/<prefix><UUID>.png"; none without one.
    // Defaults to the private temporary folder.
    std::function<std::optional<QString>(const QString& prefix)> temporaryFile;
    // Defaults to the real clocks.
    std::function<SceneSnapWatch::Clock::time_point()> clock;
    std::function<QDateTime()> now;
};

// The dependencies as the controller's shared services fill them: grabs read in process,
// scenes go to the default output folder; `pollsPaused` is the controller's own question.
SceneSnapDependencies sceneSnapDependencies(FeatureContext& context, std::function<bool()> pollsPaused);

class SceneSnap : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds POLL_INTERVAL{1000};

    explicit SceneSnap(SceneSnapDependencies dependencies, QObject* parent = nullptr);

    // "Scene Snap", kept to carry the check mark.
    void registerCommands(CommandTable& table);

    // The "Scene Snap" command: on when off, off (with the count) when on.
    void toggleSceneSnap();
    // One poll of the watch; the timer calls it every second.
    void pollSceneSnap();

    bool isActive() const { return active_; }
    int count() const { return count_; }

  private:
    void stop();
    void setChecked(bool on);
    void saveSceneSnap(const QImage& image);

    SceneSnapDependencies dependencies_;
    QTimer timer_;
    bool active_ = false;
    int count_ = 0;
    SceneSnapWatch watch_;
    QAction* sceneSnapMenuItem_ = nullptr; // owned by the menu, which outlives this object
};
