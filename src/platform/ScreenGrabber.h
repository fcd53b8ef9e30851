#pragma once
// Screen grabs through the helper program `caselume-screencapture`, which stands beside
// the app's executable. Each grab is a synchronous child process on the calling thread.
#include <QRect>
#include <QString>

#include <chrono>

struct GrabResult {
    enum class Outcome {
        grabbed,   // the tool exited 0 and the file is there
        failed,    // the tool ran and failed, or did not answer in time
        notStarted // the tool could not be started
    };
    Outcome outcome = Outcome::failed;
    // failed: the tool's standard error, trimmed (empty when it said nothing or not in
    // UTF-8), or NO_ANSWER_MESSAGE; notStarted: the system's reason.
    QString message;

    bool grabbed() const { return outcome == Outcome::grabbed; }
};

class ScreenGrabber {
  public:
    virtual ~ScreenGrabber() = default;
    // Grabs `region` of the X screen (X pixels, origin top left of the root window) into
    // the PNG file `path`.
    virtual GrabResult grabRegion(const QRect& region, const QString& path) = 0;
    // Grabs the window with X id `window`, with its frame, into the PNG file `path`.
    virtual GrabResult grabWindow(quint32 window, const QString& path) = 0;
};

class ToolScreenGrabber : public ScreenGrabber {
  public:
    static inline const QString NO_ANSWER_MESSAGE = QStringLiteral("The screen capture tool did not answer.");
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{10000};

    // The helper beside the running executable, waited for at most 10 s.
    ToolScreenGrabber();
    // Another program (an absolute path), or another time limit.
    ToolScreenGrabber(QString program, std::chrono::milliseconds timeout);

    GrabResult grabRegion(const QRect& region, const QString& path) override;
    GrabResult grabWindow(quint32 window, const QString& path) override;

    static QString defaultProgram();
    const QString& program() const { return program_; }

  private:
    GrabResult run(const QStringList& arguments, const QString& path) const;

    QString program_;
    std::chrono::milliseconds timeout_;
};
