#pragma once
// Small helpers shared by the tests.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A FIFO with no writer: every open of it for reading blocks. When it goes, it opens
// itself for writing once, so a reader stuck in its open goes on (and reads nothing):
// a test of a reader that blocks fails instead of hanging.
class Fifo {
  public:
    explicit Fifo(QString path)
        : path_(std::move(path)) {
        made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    }
    ~Fifo() { releaseReaders(); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool made() const { return made_; }
    const QString& path() const { return path_; }
    void releaseReaders() const {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

  private:
    QString path_;
    bool made_ = false;
};

// Runs `read` on a thread of its own; true when it ended within 2 s. A reader stuck on
// `fifo` is let go afterwards, so the test fails instead of hanging.
template <class Read> bool endsPromptly(const Fifo& fifo, Read read) {
    using namespace std::chrono_literals;
    std::future<void> done = std::async(std::launch::async, read);
    const bool prompt = done.wait_for(2s) == std::future_status::ready;
    while (done.wait_for(50ms) != std::future_status::ready)
        fifo.releaseReaders();
    return prompt;
}

// Runs xdotool while the event loop keeps turning, as it would in the app, so that our
// windows answer what it does. True when it ran and succeeded within 10 s.
[[nodiscard]] inline bool xdotoolSucceeds(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted()) return false;
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(5);
    }
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// xdotool's arguments that move the pointer to a global X position.
inline QStringList pointerTo(QPoint global) {
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

// Path of a built program (the app or the capture helper) in the build tree.
inline QString builtProgram(const QString& name) {
    return QStringLiteral(CASELUME_BUILD_DIR) + QLatin1Char('/') + name;
}

// Another program's window on the X server, at a Qt geometry, filled with `fill` when
// given. Ended when this goes out of scope.
class OtherProgramWindow {
  public:
    explicit OtherProgramWindow(const QRect& geometry, const QString& fill = {}) {
        QStringList args{QString::number(geometry.x()), QString::number(geometry.y()),
                         QString::number(geometry.width()), QString::number(geometry.height())};
        if (!fill.isEmpty()) args << fill;
        process_.start(builtProgram(QStringLiteral("tests/caselume-test-window")), args);
        QByteArray out;
        while (!out.contains("ready") && process_.waitForReadyRead(20000))
            out += process_.readAllStandardOutput();
        ready_ = out.contains("ready");
    }
    ~OtherProgramWindow() {
        process_.kill();
        process_.waitForFinished();
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    // The window is on screen.
    bool isReady() const { return ready_; }
    qint64 processId() const { return process_.processId(); }

  private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace testsupport
