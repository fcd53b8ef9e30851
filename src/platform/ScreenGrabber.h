#pragma once
// Screen grabs through the helper program `caselume-screencapture`, which stands beside
// the app's executable. A grab is a child process: waited for on the calling thread, or
// run while the event loop goes on.
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>

class QObject;
class QProcess;

struct GrabResult {
    enum class Outcome {
        grabbed,   // the tool exited 0 and the file is there
        failed,    // the tool ran and failed, or did not answer in time
        notStarted // the tool could not be started
    };
    Outcome outcome = Outcome::failed;
    // failed: the tool's standard error, trimmed (empty when it said nothing or not in
    // UTF-8), or NO_ANSWER_MESSAGE; notStarted: MISSING_MESSAGE when the tool is not
    // there or not executable, else the system's reason.
    QString message;

    bool grabbed() const { return outcome == Outcome::grabbed; }
};

class ScreenGrabber {
  public:
    // Runs on the main thread, once, with the grab's result.
    using GrabDone = std::function<void(const GrabResult&)>;

    virtual ~ScreenGrabber() = default;
    // Grabs `region` of the X screen (X pixels, origin top left of the root window) into
    // the PNG file `path`.
    virtual GrabResult grabRegion(const QRect& region, const QString& path) = 0;
    // Grabs the window with X id `window`, with its frame, into the PNG file `path`.
    virtual GrabResult grabWindow(quint32 window, const QString& path) = 0;

    // The same grabs, started on the main thread and returning at once: `done` runs
    // later, from the event loop, never inside the call, and not at all once `context`
    // is destroyed. Here they grab synchronously and report from the event loop.
    virtual void grabRegionAsync(const QRect& region, const QString& path, QObject* context, GrabDone done);
    virtual void grabWindowAsync(quint32 window, const QString& path, QObject* context, GrabDone done);

    // Whether a window grab reads the window's own contents, whatever lies over it, or
    // the screen where the window is (an X server without Composite): what the helper
    // does on this display.
    virtual bool readsWindowContents() const;
};

class ToolScreenGrabber : public ScreenGrabber {
  public:
    static inline const QString NO_ANSWER_MESSAGE = QStringLiteral("The screen capture tool did not answer.");
    static inline const QString MISSING_MESSAGE = QStringLiteral("The screen capture tool is missing.");
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{10000};

    // The helper beside the running executable, waited for at most 10 s.
    ToolScreenGrabber();
    // Another program (an absolute path), or another time limit.
    ToolScreenGrabber(QString program, std::chrono::milliseconds timeout);

    GrabResult grabRegion(const QRect& region, const QString& path) override;
    GrabResult grabWindow(quint32 window, const QString& path) override;
    // A tool that has not ended within the time limit is killed, with everything it
    // started, and reported as not answering.
    void grabRegionAsync(const QRect& region, const QString& path, QObject* context, GrabDone done) override;
    void grabWindowAsync(quint32 window, const QString& path, QObject* context, GrabDone done) override;

    static QString defaultProgram();
    const QString& program() const { return program_; }

  private:
    void prepare(QProcess& tool, const QStringList& arguments) const;
    GrabResult run(const QStringList& arguments, const QString& path) const;
    void start(const QStringList& arguments, const QString& path, QObject* context, GrabDone done) const;

    QString program_;
    std::chrono::milliseconds timeout_;
};
