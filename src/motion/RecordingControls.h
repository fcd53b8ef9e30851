#pragma once
// The recording controls: "Record Framed Video…" starts a framed recording of the phone's
// screen area and stops it again; while it runs the stop panel blinks and a tray item
// "● REC  Stop" stands where the desktop has a tray. The finished movie lands in the last
// save folder, is revealed and enters the history, and "Export Last Video as GIF…" turns
// it into a GIF beside it. Main thread only.
#include "motion/FramedVideoRecorder.h"
#include "motion/MotionClock.h"
#include "motion/StopPanel.h"
#include "motion/VideoRecorder.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class CommandTable;
class QAction;
struct FeatureContext;

class RecordingControls : public QObject {
    Q_OBJECT
  public:
    static inline const QString RECORD_TITLE = QStringLiteral("Record Framed Video…");
    static inline const QString STOP_TITLE = QStringLiteral("Stop Recording Video");
    static inline const QString EXPORT_GIF_TITLE = QStringLiteral("Export Last Video as GIF…");

    // `clock` names the movies and GIFs; `trayAvailable` tells whether the desktop has a
    // tray for the recording's status item now.
    explicit RecordingControls(FeatureContext& context, MotionClock& clock = MotionClock::system(),
                               bool (*trayAvailable)() = QSystemTrayIcon::isSystemTrayAvailable,
                               QObject* parent = nullptr);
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
    // Records with recorders made by `recorders` from now on (tests hand in fakes); it
    // outlives this object.
    void setRecorderFactory(VideoRecorderFactory& recorders) { recorders_ = &recorders; }

    // The recording in progress; none when idle or stopping.
    VideoRecorder* recorder() const { return recorder_.get(); }
    StopPanel* stopPanel() const { return stopPanel_; }
    QSystemTrayIcon* statusItem() const { return statusItem_; }

  private:
    void startRecording();
    void stopRecording();
    void finishRecording(std::optional<QString> movie, std::optional<QString> error);
    void startFailed(VideoRecorder* recorder);
    // The phone's screen area now; none without a frame window or a screen.
    std::optional<RecordingArea> recordingArea() const;
    void showStopPanel(const RecordingArea& area);
    void hideStopPanel();
    void setRecordingIndicator(bool on);
    // Keeps a stopping recorder until its completion, which then reaches finishRecording()
    // on the main thread when `reportResult`.
    void stopAndKeep(std::unique_ptr<VideoRecorder> recorder, bool reportResult);

    FeatureContext& context_;
    MotionClock& clock_;
    bool (*trayAvailable_)();
    FramedVideoRecorderFactory framedRecorders_;
    VideoRecorderFactory* recorders_ = &framedRecorders_;
    std::unique_ptr<VideoRecorder> recorder_;
    std::vector<std::unique_ptr<VideoRecorder>> finishing_;
    bool stopping_ = false;
    std::optional<QString> lastVideo_;
    QPointer<StopPanel> stopPanel_;
    QPointer<QSystemTrayIcon> statusItem_;
    QSet<QString> gifTargets_;         // GIF files being written by an export that runs
    // Set when this goes, so that quitting does not wait for the exports that run.
    std::shared_ptr<std::atomic<bool>> gifStop_ = std::make_shared<std::atomic<bool>>(false);
    QAction* videoMenuItem_ = nullptr; // owned by the menu, which outlives this object
};
