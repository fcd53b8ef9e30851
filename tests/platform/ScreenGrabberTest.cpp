/*
 * Runs the screen grabbers against small shell scripts and checks the arguments they get, the
 * outcome and the message. Synchronous grabs return their result; asynchronous ones hand it to a
 * callback that recordInto() makes, which fills a Completion while waitFor() turns the event loop.
 * The time limit given to the grabber bounds scripts that hang. Further tests cover a context
 * object that dies before the report, a grabber that has only synchronous grabs, and the default
 * place of the tool.
 */
#include "platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Stand-in tools: small shell scripts that behave as the helper does in each case.
class ScreenGrabberTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;

    // Writes the script into the test's folder and returns its path. A second script of the same
    // name replaces the first.
    QString tool(const QString& name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        // Closing writes out the buffer and gives up the write handle; Linux refuses to run a file
        // that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // One path for the whole test, so tests that run several cases remove the file after each.
    QString output() const { return dir.filePath("mockup-capture-1.png"); }
};

TEST_F(ScreenGrabberTest, PassesTheArgumentsAndReportsAGoodGrab) {
    // Records its arguments one a line, then writes the output file.
    const QString args = dir.filePath("args.txt");
    // The script's loop runs through its arguments and leaves the last one, the output path, in
    // the variable last. The redirection empties the record first, so each grab leaves only its
    // own arguments.
    ToolScreenGrabber grabber(tool("record", "printf '%s\\n' \"$@\" > '" + args.toUtf8() +
                                                 "'\nfor last; do :; done\nprintf png > \"$last\""),
                              5s);

    // A shell that read this name would split it at the spaces and run the command inside the
    // brackets.
    const QString path = dir.filePath("a name with spaces; $(touch pwned).png");
    const GrabResult region = grabber.grabRegion(QRect(-101, 321, 277, 596), path);
    EXPECT_TRUE(region.grabbed()) << region.message.toStdString();
    QFile recorded(args);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The rectangle goes out as x, y, width, height, with a negative x kept as it is. The path
    // fills one line, so it arrived as a single argument, unexpanded.
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), "-x\n-R\n-101,321,277,596\n" + path + "\n");
    recorded.close();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned"))) << "no shell reads the path";

    const GrabResult window = grabber.grabWindow(4711, output());
    EXPECT_TRUE(window.grabbed());
    // Opened anew, since the second run has replaced the contents.
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), "-x\n-l\n4711\n" + output() + "\n");
}

TEST_F(ScreenGrabberTest, ReportsFailuresWithTheToolsMessage) {
    struct Case {
        const char* name;
        QByteArray body;
        GrabResult::Outcome outcome;
        QString message;
    };
    // The message is what the tool wrote to standard error, trimmed, and is empty when that is not
    // valid UTF-8. A grab needs both a normal end with exit code 0 and an output file: the last
    // two cases each have only part of that.
    const std::vector<Case> cases = {
        {"fails with a message", "echo '  caselume-screencapture: cannot open display  ' >&2\nexit 1",
         GrabResult::Outcome::failed, "caselume-screencapture: cannot open display"},
        {"fails silently", "exit 3", GrabResult::Outcome::failed, ""},
        {"message not UTF-8", "printf 'bad \\377\\376 bytes' >&2\nexit 1", GrabResult::Outcome::failed, ""},
        {"exit 0 without a file", "echo 'wrote nothing' >&2\nexit 0", GrabResult::Outcome::failed,
         "wrote nothing"},
        {"killed by a signal", "for last; do :; done\nprintf png > \"$last\"\nkill -9 $$",
         GrabResult::Outcome::failed, ""},
    };
    for (const Case& c : cases) {
        ToolScreenGrabber grabber(tool(c.name, c.body), 5s);
        const GrabResult result = grabber.grabRegion(QRect(0, 0, 10, 10), output());
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // The killed script does leave a file behind; without this a later case could take it for
        // its own.
        QFile::remove(output());
    }
}

TEST_F(ScreenGrabberTest, AMissingToolIsReportedAsMissing) {
    const QString notExecutable = dir.filePath("not-executable");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // A path with nothing there, a file without the execute permission, and a folder. A folder
    // usually has its execute bit set, so testing that bit alone would let it through.
    for (const QString& program : {dir.filePath("missing-tool"), notExecutable, dir.path()}) {
        ToolScreenGrabber grabber(program, 5s);
        const GrabResult result = grabber.grabRegion(QRect(0, 0, 10, 10), output());
        EXPECT_EQ(result.outcome, GrabResult::Outcome::notStarted) << program.toStdString();
        EXPECT_EQ(result.message, "The screen capture tool is missing.") << program.toStdString();
    }
}

TEST_F(ScreenGrabberTest, AToolThatHangsIsEndedAndReported) {
    // A hang that also keeps a child of its own alive.
    ToolScreenGrabber grabber(tool("hang", "echo 'still here' >&2\nsleep 30 &\nsleep 30"), 300ms);
    QElapsedTimer timer;
    timer.start();
    const GrabResult result = grabber.grabRegion(QRect(0, 0, 10, 10), output());
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(result.outcome, GrabResult::Outcome::failed);
    // The time-out has its own message, which takes the place of the text the script had already
    // written.
    EXPECT_EQ(result.message, "The screen capture tool did not answer.");
}

// What a caller of the asynchronous grabs sees.
struct Completion {
    // Empty until the callback has run, which is what waitFor() watches for.
    std::optional<GrabResult> result;
    int calls = 0;
    bool onTheMainThread = false;
    // True when the callback ran before the asynchronous grab had returned to its caller.
    bool duringTheCall = false;
};

// Spins the event loop until `completion` has come, or `limit` has passed.
void waitFor(const Completion& completion, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    // Passing the limit is not reported, so callers check the result themselves.
    while (!completion.result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The callback holds references, so both objects must live for as long as it may still run.
// inTheCall is read when the callback runs, not when it is made, so the caller can clear it in
// between.
ScreenGrabber::GrabDone recordInto(Completion& completion, const bool& inTheCall) {
    return [&completion, &inTheCall](const GrabResult& result) {
        completion.result = result;
        ++completion.calls;
        completion.onTheMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        completion.duringTheCall = inTheCall;
    };
}

TEST_F(ScreenGrabberTest, AsynchronousGrabsReportFromTheEventLoop) {
    const QString notExecutable = dir.filePath("not-executable");
    QFile file(notExecutable);
    // Opening creates an empty file, which does not get the execute permission.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char* name;
        QString program;
        GrabResult::Outcome outcome;
        QString message;
    };
    // The good script takes 0.2 seconds, well inside the limit of 1500 ms, and the hanging one 30
    // seconds, far beyond it.
    const std::vector<Case> cases = {
        {"grabs", tool("grabs", "for last; do :; done\nsleep 0.2\nprintf png > \"$last\""),
         GrabResult::Outcome::grabbed, ""},
        {"fails with a message", tool("fails", "echo 'caselume-screencapture: no display' >&2\nexit 1"),
         GrabResult::Outcome::failed, "caselume-screencapture: no display"},
        {"prints nothing and writes nothing", tool("silent", "exit 0"), GrabResult::Outcome::failed, ""},
        {"hangs", tool("hangs", "sleep 30 &\nsleep 30"), GrabResult::Outcome::failed,
         "The screen capture tool did not answer."},
        {"missing", dir.filePath("missing-tool"), GrabResult::Outcome::notStarted,
         "The screen capture tool is missing."},
        {"not executable", notExecutable, GrabResult::Outcome::notStarted,
         "The screen capture tool is missing."},
    };
    // Regions and windows go through separate calls, so each case runs once for either.
    for (const bool window : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (window ? " (window)" : " (region)"));
            const auto limit = 1500ms;
            ToolScreenGrabber grabber(c.program, limit);
            QObject context;
            Completion completion;
            bool inTheCall = true;
            QElapsedTimer timer;
            timer.start();
            if (window)
                grabber.grabWindowAsync(4711, output(), &context, recordInto(completion, inTheCall));
            else
                grabber.grabRegionAsync(QRect(0, 0, 10, 10), output(), &context,
                                        recordInto(completion, inTheCall));
            // Cleared as soon as the call has returned: a callback made directly from inside it
            // would have recorded true.
            inTheCall = false;
            // Waiting for the hanging script would use up the whole limit inside the call.
            EXPECT_LT(timer.elapsed(), limit.count()) << "the call does not wait for the tool";

            // Far longer than the grabber's own limit, so a hanging tool is reported before this
            // wait gives up.
            waitFor(completion, 10s);
            ASSERT_TRUE(completion.result);
            EXPECT_EQ(completion.result->outcome, c.outcome);
            EXPECT_EQ(completion.result->message, c.message);
            EXPECT_TRUE(completion.onTheMainThread);
            EXPECT_FALSE(completion.duringTheCall);
            // Nothing arrives twice, not even from a killed tool's end.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
            EXPECT_EQ(completion.calls, 1);
            QFile::remove(output());
        }
    }
}

// Whether the process `pid` still runs (an ended one waiting to be reaped does not).
bool running(const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The process name stands in brackets and may itself contain spaces or brackets, so the search
    // is for the last one. In "123 (sleep) S" it is at index 10 and the state letter at 12.
    const qsizetype state = line.lastIndexOf(')') + 2;
    // Z marks a process that has ended but was not yet reaped. The length check covers an empty or
    // cut line.
    return state < line.size() && line[state] != 'Z';
}

TEST_F(ScreenGrabberTest, AnAsynchronousToolThatHangsEndsWithWhatItStarted) {
    const QString pidFile = dir.filePath("child.pid");
    // $! is the process id of the background sleep. It is written before the script starts to
    // hang, so it is there when the limit of 500 ms strikes.
    ToolScreenGrabber grabber(tool("hangs", "sleep 30 &\necho $! > '" + pidFile.toUtf8() + "'\nsleep 30"),
                              500ms);
    QObject context;
    Completion completion;
    bool inTheCall = false;
    grabber.grabRegionAsync(QRect(0, 0, 10, 10), output(), &context, recordInto(completion, inTheCall));
    waitFor(completion, 10s);
    ASSERT_TRUE(completion.result);
    EXPECT_EQ(completion.result->message, "The screen capture tool did not answer.");

    QFile recorded(pidFile);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QByteArray child = recorded.readAll().trimmed();
    ASSERT_FALSE(child.isEmpty());
    // The child may need a moment to go after the report. Even with the waits before it, this ends
    // well before the 30 seconds are over, so a child that is gone did not simply finish its
    // sleep.
    QDeadlineTimer deadline(3000);
    while (running(child) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(running(child));
}

TEST_F(ScreenGrabberTest, AsynchronousGrabsTellNoOneOnceTheContextIsGone) {
    struct Case {
        const char* name;
        QString program;
    };
    const std::vector<Case> cases = {
        // Gone while the tool runs.
        {"grabs", tool("grabs", "for last; do :; done\nsleep 0.3\nprintf png > \"$last\"")},
        {"hangs", tool("hangs", "sleep 30")},
        // Gone between the report and the event loop's turn.
        {"missing", dir.filePath("missing-tool")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolScreenGrabber grabber(c.program, 500ms);
        // Held by a pointer so that it can be destroyed at a chosen moment, while completion stays
        // alive to catch a callback that should not come.
        auto context = std::make_unique<QObject>();
        Completion completion;
        bool inTheCall = true;
        grabber.grabRegionAsync(QRect(0, 0, 10, 10), output(), context.get(),
                                recordInto(completion, inTheCall));
        inTheCall = false;
        // No event loop turn has happened since the call, so even the missing tool's report cannot
        // have been delivered yet.
        context.reset();
        // Normally runs its full time, past the 0.3 seconds of the good script and the 500 ms
        // limit of the hanging one, so a stray callback would show.
        waitFor(completion, 1500ms);
        EXPECT_EQ(completion.calls, 0);
    }
}

// A grabber with only the synchronous grabs still reports asynchronously.
class SynchronousGrabber : public ScreenGrabber {
  public:
    GrabResult grabRegion(const QRect&, const QString&) override {
        return {GrabResult::Outcome::grabbed, {}};
    }
    GrabResult grabWindow(quint32, const QString&) override {
        return {GrabResult::Outcome::failed, "no window"};
    }
};

TEST(ScreenGrabber, OnlySynchronousGrabsStillReportFromTheEventLoop) {
    SynchronousGrabber grabber;
    QObject context;
    Completion region, window;
    bool inTheCall = true;
    grabber.grabRegionAsync(QRect(0, 0, 1, 1), "x.png", &context, recordInto(region, inTheCall));
    grabber.grabWindowAsync(1, "x.png", &context, recordInto(window, inTheCall));
    inTheCall = false;
    // The synchronous grab has its result at once, but it may be handed over only when the event
    // loop turns.
    EXPECT_FALSE(region.result);
    waitFor(region, 5s);
    waitFor(window, 5s);
    ASSERT_TRUE(region.result && window.result);
    EXPECT_TRUE(region.result->grabbed());
    EXPECT_EQ(window.result->message, "no window");
    EXPECT_FALSE(region.duringTheCall || window.duringTheCall);

    auto gone = std::make_unique<QObject>();
    Completion dropped;
    grabber.grabRegionAsync(QRect(0, 0, 1, 1), "x.png", gone.get(), recordInto(dropped, inTheCall));
    // Destroyed before the event loop has turned, so the report that is due must be dropped.
    gone.reset();
    waitFor(dropped, 300ms);
    EXPECT_EQ(dropped.calls, 0);
}

TEST(ToolScreenGrabber, RunsTheHelperBesideTheExecutable) {
    // Made without a program, so it falls back on its default; only the path is checked and no
    // grab is made.
    const ToolScreenGrabber grabber;
    EXPECT_TRUE(QFileInfo(grabber.program()).isAbsolute());
    EXPECT_EQ(QFileInfo(grabber.program()).fileName(), "caselume-screencapture");
    EXPECT_EQ(QFileInfo(grabber.program()).absolutePath(), QCoreApplication::applicationDirPath());
}

} // namespace
