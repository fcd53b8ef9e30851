/*
 * Builds a command line for a region or a window, runs the helper as a child process and turns its
 * exit, its error text and the output file into a GrabResult. The blocking calls go through run()
 * and the tool's asynchronous ones through start(); both set the process up with prepare() and
 * judge it by the same two functions, so they report alike. Asynchronous results pass through
 * report(), which queues the callback on the context object. The base class's asynchronous
 * versions block for the grab and then queue its result.
 */
#include "platform/ScreenGrabber.h"

#include "platform/Compositor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

// Undecodable text counts as none.
QString decodedMessage(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // The decoder converts only when its output becomes a QString, so the error flag is meaningful
    // only after the line above.
    return decoder.hasError() ? QString() : text.trimmed();
}

// A region at (10, 20) of 300 by 200 pixels becomes `-x -R 10,20,300,200` and then the path, which
// stays one argument even with spaces in it.
QStringList regionArguments(const QRect& region, const QString& path) {
    const QString regionText = QStringLiteral("%1,%2,%3,%4")
                                   .arg(region.x())
                                   .arg(region.y())
                                   .arg(region.width())
                                   .arg(region.height());
    return {QStringLiteral("-x"), QStringLiteral("-R"), regionText, path};
}

QStringList windowArguments(quint32 window, const QString& path) {
    return {QStringLiteral("-x"), QStringLiteral("-l"), QString::number(window), path};
}

// The file is looked at only after a start has failed, to tell a missing or non-executable tool
// from other reasons.
GrabResult notStartedResult(const QString& program, const QString& systemReason) {
    const QFileInfo tool(program);
    if (!tool.isFile() || !tool.isExecutable())
        return {GrabResult::Outcome::notStarted, ToolScreenGrabber::MISSING_MESSAGE};
    return {GrabResult::Outcome::notStarted, systemReason};
}

GrabResult finishedResult(QProcess& tool, const QString& path) {
    // An exit code of 0 is not enough: the file must exist too. After a crash the exit code means
    // nothing, so the status is tested first.
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 && QFileInfo::exists(path))
        return {GrabResult::Outcome::grabbed, {}};
    return {GrabResult::Outcome::failed, decodedMessage(tool.readAllStandardError())};
}

// The tool runs in its own process group: this ends it with everything it started.
void killTool(QProcess& tool) {
    // A negative pid addresses the whole group. processId() is 0 when nothing runs, and kill()
    // with 0 would signal the app's own group, hence the test.
    if (const qint64 pid = tool.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    // Still ends the tool itself if setpgid() failed in the child and there is no such group.
    tool.kill();
}

// Runs `done` from the event loop of `context`'s thread, unless `context` is gone by then.
void report(QObject* context, ScreenGrabber::GrabDone done, const GrabResult& result) {
    if (!context) return;
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

} // namespace

void ScreenGrabber::grabRegionAsync(const QRect& region, const QString& path, QObject* context,
                                    GrabDone done) {
    report(context, std::move(done), grabRegion(region, path));
}

bool ScreenGrabber::readsWindowContents() const {
    return windowGrabReadsOwnContents();
}

void ScreenGrabber::grabWindowAsync(quint32 window, const QString& path, QObject* context, GrabDone done) {
    report(context, std::move(done), grabWindow(window, path));
}

ToolScreenGrabber::ToolScreenGrabber()
    : ToolScreenGrabber(defaultProgram(), DEFAULT_TIMEOUT) {}

ToolScreenGrabber::ToolScreenGrabber(QString program, std::chrono::milliseconds timeout)
    : program_(std::move(program))
    , timeout_(timeout) {}

QString ToolScreenGrabber::defaultProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/caselume-screencapture");
}

GrabResult ToolScreenGrabber::grabRegion(const QRect& region, const QString& path) {
    return run(regionArguments(region, path), path);
}

GrabResult ToolScreenGrabber::grabWindow(quint32 window, const QString& path) {
    return run(windowArguments(window, path), path);
}

void ToolScreenGrabber::grabRegionAsync(const QRect& region, const QString& path, QObject* context,
                                        GrabDone done) {
    start(regionArguments(region, path), path, context, std::move(done));
}

void ToolScreenGrabber::grabWindowAsync(quint32 window, const QString& path, QObject* context,
                                        GrabDone done) {
    start(windowArguments(window, path), path, context, std::move(done));
}

void ToolScreenGrabber::prepare(QProcess& tool, const QStringList& arguments) const {
    // Run directly, never through a shell; only standard error is ours to read.
    tool.setProgram(program_);
    tool.setArguments(arguments);
    // A tool that reads its input gets end of file at once instead of waiting.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Its own process group, so that a tool that does not answer ends with everything it
    // started.
    tool.setChildProcessModifier([] { ::setpgid(0, 0); });
}

GrabResult ToolScreenGrabber::run(const QStringList& arguments, const QString& path) const {
    QProcess tool;
    prepare(tool, arguments);
    tool.start();
    if (!tool.waitForStarted(static_cast<int>(timeout_.count())))
        return notStartedResult(program_, tool.errorString());

    if (!tool.waitForFinished(static_cast<int>(timeout_.count()))) {
        killTool(tool);
        // Gives the killed process up to a second to be reaped before `tool` is destroyed.
        tool.waitForFinished(1000);
        return {GrabResult::Outcome::failed, NO_ANSWER_MESSAGE};
    }
    return finishedResult(tool, path);
}

void ToolScreenGrabber::start(const QStringList& arguments, const QString& path, QObject* context,
                              GrabDone done) const {
    // The process owns itself: it goes once it has ended, whether or not `context` is
    // still there to hear of it.
    auto* tool = new QProcess;
    prepare(*tool, arguments);
    auto* limit = new QTimer(tool);
    limit->setSingleShot(true);

    // Shared by the copies of `end` in the three connections, so that `over` set by one is seen by
    // the others and `done` is handed on at most once.
    struct Pending {
        QPointer<QObject> context;
        GrabDone done;
        bool over = false;
    };
    auto pending = std::make_shared<Pending>(Pending{context, std::move(done)});
    const auto end = [tool, pending](const GrabResult& result) {
        if (pending->over) return;
        pending->over = true;
        // With the tool's signals cut, the finish that follows a kill is no longer heard. Deletion
        // waits for the event loop because this runs inside a signal of the tool or of its child
        // timer.
        tool->disconnect();
        tool->deleteLater();
        report(pending->context, std::move(pending->done), result);
    };

    QObject::connect(tool, &QProcess::finished, tool,
                     [tool, end, path] { end(finishedResult(*tool, path)); });
    QObject::connect(tool, &QProcess::errorOccurred, tool,
                     [tool, end, program = program_](QProcess::ProcessError error) {
                         // Only a failed start ends the run here; a crash also emits finished(),
                         // which reports it with the error text.
                         if (error == QProcess::FailedToStart)
                             end(notStartedResult(program, tool->errorString()));
                     });
    QObject::connect(limit, &QTimer::timeout, tool, [tool, end] {
        killTool(*tool);
        end({GrabResult::Outcome::failed, NO_ANSWER_MESSAGE});
    });
    tool->start();
    // start() can fail and report within the call; the run is then already over and needs no time
    // limit.
    if (!pending->over) limit->start(timeout_);
}
