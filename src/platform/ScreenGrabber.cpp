#include "platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <signal.h>
#include <unistd.h>

namespace {

// Undecodable text counts as none.
QString decodedMessage(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text.trimmed();
}

} // namespace

ToolScreenGrabber::ToolScreenGrabber()
    : ToolScreenGrabber(defaultProgram(), DEFAULT_TIMEOUT) {}

ToolScreenGrabber::ToolScreenGrabber(QString program, std::chrono::milliseconds timeout)
    : program_(std::move(program))
    , timeout_(timeout) {}

QString ToolScreenGrabber::defaultProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/caselume-screencapture");
}

GrabResult ToolScreenGrabber::grabRegion(const QRect& region, const QString& path) {
    const QString regionText = QStringLiteral("%1,%2,%3,%4")
                                   .arg(region.x())
                                   .arg(region.y())
                                   .arg(region.width())
                                   .arg(region.height());
    return run({QStringLiteral("-x"), QStringLiteral("-R"), regionText, path}, path);
}

GrabResult ToolScreenGrabber::grabWindow(quint32 window, const QString& path) {
    return run({QStringLiteral("-x"), QStringLiteral("-l"), QString::number(window), path}, path);
}

GrabResult ToolScreenGrabber::run(const QStringList& arguments, const QString& path) const {
    QProcess tool;
    // Run directly, never through a shell; only standard error is ours to read.
    tool.setProgram(program_);
    tool.setArguments(arguments);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Its own process group, so that a tool that does not answer ends with everything it
    // started.
    tool.setChildProcessModifier([] { ::setpgid(0, 0); });
    tool.start();
    if (!tool.waitForStarted(static_cast<int>(timeout_.count())))
        return {GrabResult::Outcome::notStarted, tool.errorString()};

    if (!tool.waitForFinished(static_cast<int>(timeout_.count()))) {
        if (const qint64 pid = tool.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        tool.kill();
        tool.waitForFinished(1000);
        return {GrabResult::Outcome::failed, NO_ANSWER_MESSAGE};
    }
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 && QFileInfo::exists(path))
        return {GrabResult::Outcome::grabbed, {}};
    return {GrabResult::Outcome::failed, decodedMessage(tool.readAllStandardError())};
}
