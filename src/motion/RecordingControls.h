#pragma once
// The recording controls: "Record Framed Video…" starts a framed recording of the phone's
// screen area and stops it again; while it runs the stop panel blinks and a tray item
// "● REC  Stop" stands where the desktop has a tray. The finished movie lands in the last
// save folder, is revealed and enters the history, and "Export Last Video as GIF…" turns
// it into a GIF beside it. Main thread only.
#include "motion/FramedVideoRecorder.h"
#include "motion/StopPanel.h"
#include "motion/VideoRecorder.h"
#include "style/StyleConfig.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommandTable;
class QAction;
class QThreadPool;
class QWidget;
struct FeatureContext;

// What the recording controls need of the rest of the application.
struct RecordingControlsDependencies {
    std::function<void(const QString& message)> flash;
    // Whether the screen can be read, asked before a recording starts: when not, it has
    // told the user itself. Unset: it can.
    std::function<bool()> screenAccessGranted;
    // The phone's screen area now; none when there is no screen.
    std::function<std::optional<RecordingArea>()> recordingArea;
    // The frame window's frame and the available area of its screen (else the primary
    // one), both in Qt's global points.
    std::function<QRectF()> frameWindowFrame;
    std::function<QRectF()> visibleScreenFrame;
    std::function<QString()> lastSaveFolder;
    // A copy of the live style.
    std::function<StyleConfig()> style;
    std::function<void(const QString& path)> recordHistory;
    std::function<void(const QString& path)> revealInFolder;
    // On while recording: the frame window cannot be moved, its screen area is a plain
    // rectangular hole and the island is not drawn.
    std::function<void(bool recording)> setRecordingLook;
    // Activates the frame window and brings it to the front.
    std::function<void()> bringFrameToFront;
    std::function<void(const QString& title, const QString& text)> showWarning;
    // Besides the registered menu item's: any other title; may be empty.
    std::function<void(const QString& title)> setMenuTitle;
    // Puts a top-level window on every desktop once it is shown.
    std::function<void(QWidget* window)> joinAllDesktops;
    // Where GIF exports run; unset: Qt's global pool.
    QThreadPool* backgroundPool = nullptr;
    // Defaults: a FramedVideoRecorder; QSystemTrayIcon::isSystemTrayAvailable(); the
    // current time; a fresh upper-case UUID.
    std::function<std::unique_ptr<VideoRecorder>(const RecordingArea& area, const StyleConfig& style,
                                                 const QString& moviePath)>
        createRecorder;
    std::function<bool()> trayAvailable;
    std::function<QDateTime()> now;
    std::function<QString()> uuid;
};

// The dependencies as the controller's shared services fill them; the recorder, the tray
// test, the clock and the UUIDs stay the defaults.
RecordingControlsDependencies recordingControlsDependencies(FeatureContext& context);

class RecordingControls : public QObject {
    Q_OBJECT
  public:
    static inline const QString RECORD_TITLE = QStringLiteral("Record Framed Video…");
    static inline const QString STOP_TITLE = QStringLiteral("Stop Recording Video");
    static inline const QString EXPORT_GIF_TITLE = QStringLiteral("Export Last Video as GIF…");

    explicit RecordingControls(RecordingControlsDependencies dependencies, QObject* parent = nullptr);
    ~RecordingControls() override;

    // "Record Framed Video…" / "Stop Recording Video", the stop panel and the tray item.
    void toggleVideoRecording();
    // "Export Last Video as GIF…".
    void exportLastVideoAsGIF();
    // At start-up: deletes the hidden part files that exports killed midway left in the
    // last save folder, where the movies and their GIFs go.
    void sweepStaleGifParts();

    // A recording runs: every command that changes the frame's geometry is refused.
    bool isRecording() const { return recorder_ != nullptr; }
    // A stopped recording's movie is still being finished.
    bool isStopping() const { return stopping_; }
    std::optional<QString> lastVideoPath() const { return lastVideo_; }
    // At quit: stops a recording that runs and waits at most `timeout` for its movie,
    // which is then saved and recorded as after any stop. True when nothing is left
    // unfinished.
    bool finishBeforeQuit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // "Record Framed Video…" (kept, to be retitled) and "Export Last Video as GIF…".
    void registerCommands(CommandTable& table);
    // Records with recorders made by `create` from now on (tests hand in a fake).
    void setRecorderFactory(decltype(RecordingControlsDependencies::createRecorder) create) {
        dependencies_.createRecorder = std::move(create);
    }

    // The recording in progress; none when idle or stopping.
    VideoRecorder* recorder() const { return recorder_.get(); }
    StopPanel* stopPanel() const { return stopPanel_; }
    QSystemTrayIcon* statusItem() const { return statusItem_; }

  private:
    void startRecording();
    void stopRecording();
    void finishRecording(VideoRecorder* recorder, std::optional<QString> movie, std::optional<QString> error);
    void startFailed(VideoRecorder* recorder);
    void showStopPanel(const RecordingArea& area);
    void hideStopPanel();
    void setRecordingIndicator(bool on);
    // Keeps a stopping recorder until its completion, which then reaches `done` on the
    // main thread.
    void stopAndKeep(std::unique_ptr<VideoRecorder> recorder,
                     std::function<void(VideoRecorder*, std::optional<QString>, std::optional<QString>)> done);

    RecordingControlsDependencies dependencies_;
    std::unique_ptr<VideoRecorder> recorder_;
    std::vector<std::unique_ptr<VideoRecorder>> finishing_;
    bool stopping_ = false;
    std::optional<QString> lastVideo_;
    QPointer<StopPanel> stopPanel_;
    QPointer<QSystemTrayIcon> statusItem_;
    QSet<QString> gifTargets_; // GIF files being written by an export that runs
    QAction* videoMenuItem_ = nullptr; // owned by the menu, which outlives this object
};
