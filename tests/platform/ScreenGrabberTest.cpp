#include "platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stand-in tools: small shell scripts that behave as the helper does in each case.
class ScreenGrabberTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;

    QString tool(const QString& name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString output() const { return dir.filePath("mockup-capture-1.png"); }
};

TEST_F(ScreenGrabberTest, PassesTheArgumentsAndReportsAGoodGrab) {
    // Records its arguments one a line, then writes the output file.
    const QString args = dir.filePath("args.txt");
    ToolScreenGrabber grabber(tool("record", "printf '%s\\n' \"$@\" > '" + args.toUtf8() +
                                                 "'\nfor last; do :; done\nprintf png > \"$last\""),
                              5s);

    const QString path = dir.filePath("a name with spaces; $(touch pwned).png");
    const GrabResult region = grabber.grabRegion(QRect(-101, 321, 277, 596), path);
    EXPECT_TRUE(region.grabbed()) << region.message.toStdString();
    QFile recorded(args);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), "-x\n-R\n-101,321,277,596\n" + path + "\n");
    recorded.close();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned"))) << "no shell reads the path";

    const GrabResult window = grabber.grabWindow(4711, output());
    EXPECT_TRUE(window.grabbed());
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
        QFile::remove(output());
    }
}

TEST_F(ScreenGrabberTest, AToolThatDoesNotStartIsReportedWithTheReason) {
    const QString notExecutable = dir.filePath("not-executable");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& program : {dir.filePath("missing-tool"), notExecutable}) {
        ToolScreenGrabber grabber(program, 5s);
        const GrabResult result = grabber.grabRegion(QRect(0, 0, 10, 10), output());
        EXPECT_EQ(result.outcome, GrabResult::Outcome::notStarted) << program.toStdString();
        EXPECT_FALSE(result.message.isEmpty());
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
    EXPECT_EQ(result.message, "The screen capture tool did not answer.");
}

TEST(ToolScreenGrabber, RunsTheHelperBesideTheExecutable) {
    const ToolScreenGrabber grabber;
    EXPECT_TRUE(QFileInfo(grabber.program()).isAbsolute());
    EXPECT_EQ(QFileInfo(grabber.program()).fileName(), "caselume-screencapture");
    EXPECT_EQ(QFileInfo(grabber.program()).absolutePath(), QCoreApplication::applicationDirPath());
}

} // namespace
